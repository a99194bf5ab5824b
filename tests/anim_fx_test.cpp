// The animator's states and transitions, and particle bursts, on real engine frames.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/Renderer.h"
#include "platform/ui/Ui.h"

using namespace eng;

namespace {

// Frames have a fixed length, so the tests can turn seconds into frame counts: 0.5 s is 30 frames.
constexpr double kFrame = 1.0 / 60.0;

// Runs a function once, from its OnFrame.
class Hook : public Cloneable<Hook, Behaviour> {
 public:
  std::function<void()> once;
  void OnFrame() override {
    if (!once) return;
    // The function is moved out and the slot cleared before the call, so it runs once and may
    // itself set a new one without destroying the code that is running.
    auto fn = std::move(once);
    once = nullptr;
    fn();
  }
};

// The function is taken by value, so the coroutine keeps its own copy through the wait, after the
// caller's temporary is gone.
Routine After(double seconds, std::function<void()> fn) {
  co_await WaitSeconds(seconds);
  fn();
}

// The screen fader's state machine: clear, fading out, out (dark), fading in.
Animator* AddFader(Node* n, float d) {
  n->Add<UiRect>()->Stretch();
  n->Add<UiGroup>()->alpha = 0;
  auto* anim = n->Add<Animator>();
  anim->states = {
      {"Clear", 0, false, {{"", AnimProperty::GroupAlpha, {{0, 0}}}}},
      {"FadingOut", d, false, {{"", AnimProperty::GroupAlpha, {{0, 0}, {d, 1}}}}},
      {"Out", 0, false, {{"", AnimProperty::GroupAlpha, {{0, 1}}}}},
      {"FadingIn", d, false, {{"", AnimProperty::GroupAlpha, {{0, 1}, {d, 0}}}}},
  };
  // An empty source matches whatever state is current, including the target itself, which lets a
  // second trigger restart a fade. The last two rows name no trigger and move on when their clip
  // has ended.
  anim->transitions = {
      {"", "FadingOut", "fade_out"},
      {"", "FadingIn", "fade_in"},
      {"FadingOut", "Out", "", "", true, true},
      {"FadingIn", "Clear", "", "", true, true},
  };
  return anim;
}

class AnimTest : public ::testing::Test {
 protected:
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(kFrame);
  }
  Engine engine;
};

// The game fades out, waits the fade's length on a timer, then loads a scene and looks for
// the dark state. Wherever in the frame the fade starts, the state must be dark by then and
// not a frame earlier.
TEST_F(AnimTest, FaderIsDarkExactlyItsLengthAfterTheTrigger) {
  enum class From { BetweenFrames, EarlierBehaviour, LaterBehaviour, ButtonClick };
  const std::pair<From, const char*> sources[] = {{From::BetweenFrames, "between frames"},
                                                  {From::EarlierBehaviour, "earlier behaviour"},
                                                  {From::LaterBehaviour, "later behaviour"},
                                                  {From::ButtonClick, "button click"}};
  const float durations[] = {0.37f, 0.5f, 0.25f, 0.1f};
  UiSystem::Install(engine);
  for (auto [from, name] : sources)
    for (float d : durations) {
      SCOPED_TRACE(testing::Message() << name << ", " << d << " s");
      Node* canvas = engine.CreateNode("Canvas");
      canvas->Add<UiCanvas>();
      canvas->Add<UiRect>()->Stretch();
      // Early and Late are created on either side of the fader, so their hooks cover a trigger
      // before and after it within the same frame.
      Hook* early = engine.CreateNode("Early", canvas)->Add<Hook>();
      Node* faderNode = engine.CreateNode("Fader", canvas);
      Animator* anim = AddFader(faderNode, d);
      Hook* late = engine.CreateNode("Late", canvas)->Add<Hook>();
      Node* buttonNode = engine.CreateNode("Button", canvas);
      buttonNode->Add<UiRect>()->Stretch();
      buttonNode->Add<UiImage>();
      auto* button = buttonNode->Add<UiButton>();
      Step();
      EXPECT_EQ(anim->CurrentStateName(), "Clear");

      std::string stateAtWake;
      bool woke = false;
      // Each source runs this same function, and the timer always sits on Late, so only the moment
      // of the trigger differs. It captures locals by reference, which holds because the loop
      // below waits for the timer inside the same iteration.
      auto fadeOut = [&] {
        anim->SetTrigger("fade_out");
        EXPECT_EQ(anim->CurrentStateName(), "FadingOut");  // at once
        late->StartRoutine(After(d, [&] {
          woke = true;
          stateAtWake = anim->CurrentStateName();
        }));
      };
      switch (from) {
        case From::BetweenFrames:
          fadeOut();
          break;
        case From::EarlierBehaviour:
          early->once = fadeOut;
          break;
        case From::LaterBehaviour:
          late->once = fadeOut;
          break;
        // The button is stretched over the canvas, so this point hits it. The release is handled
        // by the first step of the loop below, and the fade starts there.
        case From::ButtonClick:
          button->AddListener(fadeOut);
          engine.input().PressPointer({270, 480});
          Step();
          engine.input().ReleasePointer({270, 480});
          break;
      }
      std::string before;
      for (int i = 0; i < 200 && !woke; ++i) {
        // Keeps the state from just before the frame that wakes the timer. Finding FadingOut here
        // and Out at the wake pins the change to that single frame.
        before = anim->CurrentStateName();
        Step();
      }
      // The longest fade takes about 30 frames, so reaching the limit of 200 means that the timer
      // never fired.
      ASSERT_TRUE(woke);
      EXPECT_EQ(stateAtWake, "Out");
      EXPECT_EQ(before, "FadingOut");
      EXPECT_FLOAT_EQ(faderNode->Get<UiGroup>()->alpha, 1);

      Step(60);  // holds, dark
      EXPECT_EQ(anim->CurrentStateName(), "Out");
      EXPECT_FLOAT_EQ(faderNode->Get<UiGroup>()->alpha, 1);

      anim->SetTrigger("fade_in");
      EXPECT_EQ(anim->CurrentStateName(), "FadingIn");
      int frames = 0;
      while (anim->CurrentStateName() == "FadingIn" && frames < 200) {
        Step();
        ++frames;
      }
      EXPECT_EQ(anim->CurrentStateName(), "Clear");
      // The fade ends on a whole frame, so its length may be off by up to one: 0.37 s is 22.2
      // frames, and 23 frames last 0.383 s.
      EXPECT_NEAR(frames * kFrame, d, kFrame);
      EXPECT_FLOAT_EQ(faderNode->Get<UiGroup>()->alpha, 0);
      // All sixteen combinations share one engine, so each removes its canvas and with it the old
      // button and hooks.
      engine.DestroyImmediate(canvas);
    }
}

TEST_F(AnimTest, FadeMidwayIsHalfDark) {
  Node* n = engine.CreateNode("Fader");
  Animator* anim = AddFader(n, 0.5f);
  Step();
  anim->SetTrigger("fade_out");
  // 15 frames are 0.25 s, half of the 0.5 s fade, so alpha stands at 0.5.
  Step(15);
  EXPECT_NEAR(anim->StateTime(), 0.25f, 1e-4);
  EXPECT_NEAR(n->Get<UiGroup>()->alpha, 0.5f, 1e-3);
  // A second fade-out restarts it.
  anim->SetTrigger("fade_out");
  // No frame runs in between, so the trigger itself must apply the first key of the clip.
  EXPECT_FLOAT_EQ(n->Get<UiGroup>()->alpha, 0);
  EXPECT_FLOAT_EQ(anim->StateTime(), 0);
}

TEST_F(AnimTest, ClipLengthByName) {
  Node* n = engine.CreateNode("Fader");
  Animator* anim = AddFader(n, 0.37f);
  const std::pair<const char*, float> lengths[] = {
      {"Clear", 0}, {"FadingOut", 0.37f}, {"FadingIn", 0.37f}, {"Out", 0}, {"Nowhere", 0}};
  // States without length and names that do not exist both give 0, so a caller cannot tell them
  // apart by this value.
  for (auto [name, length] : lengths) EXPECT_FLOAT_EQ(anim->ClipLength(name), length) << name;
}

// The toast: shown and hidden by the bool "show".
Animator* AddToast(Node* n) {
  n->Add<UiRect>();
  n->Add<UiGroup>();
  auto* anim = n->Add<Animator>();
  anim->states = {
      {"Hidden", 0, false, {{"", AnimProperty::GroupAlpha, {{0, 0}}}}},
      {"Show",
       0.25f,
       false,
       {{"", AnimProperty::GroupAlpha, {{0, 0}, {0.2f, 1}}},
        {"", AnimProperty::ScaleXY, {{0, 0.7f}, {0.25f, 1}}, Ease::OutBack}}},
      {"Hide", 0.35f, false, {{"", AnimProperty::GroupAlpha, {{0, 1}, {0.35f, 0}}}}},
  };
  // Show can be entered from whatever state is current, but Hide only from Show. Setting the bool
  // to false while still Hidden therefore plays nothing.
  anim->transitions = {
      {"", "Show", "", "show", true},
      {"Show", "Hide", "", "show", false},
  };
  return anim;
}

TEST_F(AnimTest, BoolShowsAndHides) {
  Node* n = engine.CreateNode("Toast");
  Animator* anim = AddToast(n);
  Step();
  EXPECT_EQ(anim->CurrentStateName(), "Hidden");
  anim->SetBool("show", false);
  EXPECT_EQ(anim->CurrentStateName(), "Hidden");

  anim->SetBool("show", true);
  EXPECT_EQ(anim->CurrentStateName(), "Show");
  // The first scale key is already applied before a frame has run, so the toast cannot flash at
  // full size.
  EXPECT_FLOAT_EQ(n->localScale().x, 0.7f);
  Step(30);
  // Still the same showing (the bool holding does not restart it), fully in.
  anim->SetBool("show", true);
  EXPECT_EQ(anim->CurrentStateName(), "Show");
  // State time runs on past the 0.25 s clip: 30 frames give 0.5 s. A restart by the repeated
  // SetBool would have put it back to 0.
  EXPECT_NEAR(anim->StateTime(), 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(n->Get<UiGroup>()->alpha, 1);
  EXPECT_FLOAT_EQ(n->localScale().x, 1);

  anim->SetBool("show", false);
  EXPECT_EQ(anim->CurrentStateName(), "Hide");
  Step(30);
  // Hide has no way back to Hidden. After its 0.35 s it holds the last key, invisible, until the
  // bool is set again.
  EXPECT_EQ(anim->CurrentStateName(), "Hide");
  EXPECT_FLOAT_EQ(n->Get<UiGroup>()->alpha, 0);
  EXPECT_FALSE(anim->GetBool("show"));

  anim->SetBool("show", true);
  EXPECT_EQ(anim->CurrentStateName(), "Show");
  EXPECT_FLOAT_EQ(anim->StateTime(), 0);
}

TEST_F(AnimTest, ParametersSetBeforeTheObjectWakesApply) {
  Node* n = engine.CreateNode("Toast");
  // Made inactive before the animator is added, so the animator has no state yet when the bool is
  // set.
  n->SetActive(false);
  Animator* anim = AddToast(n);
  anim->SetBool("show", true);
  EXPECT_EQ(anim->CurrentStateName(), "");
  n->SetActive(true);
  // Waking must enter the first state and apply the waiting bool at once, since no frame is
  // stepped here.
  EXPECT_EQ(anim->CurrentStateName(), "Show");
}

// --- particles ---

class FxTest : public ::testing::Test {
 protected:
  // A fixed seed makes the random lifetimes repeat, so the frame counts in these tests hold on
  // every run.
  FxTest() : engine(Seeded(7)) {}
  static EngineConfig Seeded(uint64_t seed) {
    EngineConfig c;
    c.seed = seed;
    return c;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(kFrame);
  }
  // Builds a template for ten particles, each living between half of life and all of it. It takes
  // the engine as an argument because one test creates engines of its own.
  static Node* Burst(Engine& e, float life, bool destroyWhenDone) {
    Node* t = e.CreateTemplate("Burst");
    auto* fx = t->Add<ParticleEffect>();
    fx->settings.count = 10;
    fx->settings.lifetimeMin = life * 0.5f;
    fx->settings.lifetimeMax = life;
    fx->settings.spawnRadius = 0.2f;
    fx->destroyWhenDone = destroyWhenDone;
    return t;
  }
  Engine engine;
};

TEST_F(FxTest, BurstRemovesItsObjectAfterTheLastParticle) {
  // Taken before the template exists. The equal count at the end shows that the copy is gone and
  // that templates are not counted as live nodes.
  const size_t before = engine.LiveNodeCount();
  Node* copy = engine.Instantiate(Burst(engine, 0.5f, true), {1, 2, 0}, 0);
  // The reference turns empty when the node is destroyed, whereas the raw pointer must not be used
  // after that.
  Ref<Node> alive(copy);
  copy->Get<ParticleEffect>()->Play();
  EXPECT_EQ(copy->Get<ParticleEffect>()->ParticleCount(), 10u);
  int frames = 0;
  while (alive && frames < 120) {
    // Read before the step, because the effect may no longer exist afterwards.
    size_t count = alive->Get<ParticleEffect>()->ParticleCount();
    Step();
    ++frames;
    // It goes in the frame its last particle dies, not before.
    if (alive) {
      EXPECT_GT(alive->Get<ParticleEffect>()->ParticleCount(), 0u);
    } else {
      EXPECT_GT(count, 0u);
    }
  }
  EXPECT_FALSE(alive);
  // 0.5 s is 30 frames, with one more allowed for rounding.
  EXPECT_LE(frames, 31);  // the longest life is 0.5 s
  EXPECT_GE(frames, 16);  // the shortest is 0.25 s and there are ten of them
  EXPECT_EQ(engine.LiveNodeCount(), before);
}

TEST_F(FxTest, SecondPlayAddsABurstAndKeepsTheObject) {
  struct Case {
    const char* name;
    bool destroyWhenDone;
    int replayAtFrame;  // after the first burst started
    bool aliveAtEnd;
  };
  // Particles live 0.15 to 0.3 s, which is 9 to 18 frames. A replay at frame 12 can therefore meet
  // survivors of the first burst, while one at frame 40 starts after all have died.
  const Case cases[] = {
      {"replayed while playing", true, 12, false},
      {"replayed after it finished, kept", false, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* copy = engine.Instantiate(Burst(engine, 0.3f, c.destroyWhenDone), {0, 0, 0}, 0);
    Ref<Node> alive(copy);
    auto* fx = copy->Get<ParticleEffect>();
    fx->Play();
    Step(c.replayAtFrame);
    ASSERT_TRUE(alive);
    size_t left = fx->ParticleCount();
    fx->Play();
    // The new burst adds its ten to those still alive instead of replacing them.
    EXPECT_EQ(fx->ParticleCount(), left + 10);
    EXPECT_TRUE(fx->IsPlaying());
    // The first burst is over by frame 19; the second lives on past it.
    Step(19 - std::min(c.replayAtFrame, 19) + 1);
    ASSERT_TRUE(alive);
    EXPECT_GT(fx->ParticleCount(), 0u);
    // The second burst is 8 frames old after the replay at 12, and 1 frame old after the one at
    // 40. More than ten particles would mean that some of the first burst were left.
    EXPECT_LE(fx->ParticleCount(), 10u);
    // This makes the second burst 28 or 21 frames old, beyond the 18 that its longest life allows.
    Step(20);
    EXPECT_EQ(static_cast<bool>(alive), c.aliveAtEnd);
    if (alive) {
      EXPECT_FALSE(fx->IsPlaying());
    }
  }
}

TEST_F(FxTest, SameSeedSameBurst) {
  auto run = [](uint64_t seed) {
    // Each run has its own engine, so no random numbers drawn by an earlier run can shift the
    // result.
    Engine e(Seeded(seed));
    Node* copy = e.Instantiate(Burst(e, 1.0f, true), {1, 2, 0}, 0);
    copy->Get<ParticleEffect>()->Play();
    DrawList start;
    Renderer::Collect(e, start, {});
    for (const DrawQuad& q : start.quads) {
      // Bursts start round the object's world position.
      EXPECT_LE((q.center - Vec2{1, 2}).Length(), 0.2f + 1e-4);
      EXPECT_EQ(q.space, Space::World);
    }
    // 10 frames are about 0.17 s, well under the shortest life of 0.5 s, so all ten particles are
    // still drawn.
    for (int i = 0; i < 10; ++i) e.Frame(kFrame);
    DrawList list;
    Renderer::Collect(e, list, {});
    std::vector<float> out;
    for (const DrawQuad& q : list.quads)
      out.insert(out.end(), {q.center.x, q.center.y, q.size.x, q.rotationDeg, q.color.a});
    return out;
  };
  const std::vector<float> a = run(11);
  // Ten particles with five values each. The check also keeps two empty lists from passing as
  // equal.
  ASSERT_EQ(a.size(), 50u);
  EXPECT_EQ(run(11), a);
  // Another seed must change the burst, otherwise the equality above would prove nothing about
  // seeding.
  EXPECT_NE(run(12), a);
}

}  // namespace
