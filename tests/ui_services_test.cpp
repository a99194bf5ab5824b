// Toasts and the effect player, on the real game scene.
#include "audio/SoundManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "support/GameFixture.h"
#include "ui/Toast.h"

namespace {

class Services : public GameFixture {
 protected:
  Toast* toast() { return Toast::instance.get(); }
  std::string Shown() { return toast()->messageTransform->node()->Get<eng::UiText>()->text; }
  bool BannerVisible() {
    // Looks at the direct children, because the toast's own node is not what gets hidden.
    for (eng::Node* c : toast()->node()->children())
      if (c->activeSelf()) return true;
    return false;
  }
};

TEST_F(Services, ToastsQueueAndShowOneAtATimeOldestFirst) {
  Start(1);
  Step(2);
  toast()->ShowMessage("one", 1.0f);
  toast()->ShowMessage("two", 1.0f);
  toast()->ShowMessage("three");  // the default 1.5 s
  const double t0 = now();
  EXPECT_EQ(Shown(), "one") << "the first shows at once";
  EXPECT_TRUE(BannerVisible());
  // Each message occupies the banner for its time plus the 1.0 s hiding phase.
  struct Mark {
    double at;
    const char* text;
    bool show;  // the animator's "show" parameter
  };
  // One shows until 1.0 and hides until 2.0, two until 3.0 and 4.0, three until 5.5 and 6.5. The
  // marks keep at least 0.05 s from each change, which is three frames, and show that the text
  // stays up while its banner hides.
  const Mark marks[] = {{0.9, "one", true},   {1.1, "one", false},   {1.9, "one", false},
                        {2.1, "two", true},   {3.1, "two", false},   {4.1, "three", true},
                        {5.4, "three", true}, {5.6, "three", false}, {6.45, "three", false}};
  auto* anim = toast()->node()->Get<eng::Animator>();
  for (const Mark& m : marks) {
    while (now() - t0 < m.at) Step();
    SCOPED_TRACE(m.at);
    EXPECT_EQ(Shown(), m.text);
    EXPECT_EQ(anim->GetBool("show"), m.show);
    EXPECT_TRUE(toast()->isShowing);
  }
  while (now() - t0 < 6.8) Step();
  EXPECT_FALSE(toast()->isShowing);
  EXPECT_FALSE(BannerVisible()) << "every banner child is hidden at the end";
}

TEST_F(Services, ToastBackgroundFitsTheTextOneFrameLater) {
  Start(1);
  Step(2);
  auto* bg = toast()->backgroundTransform;
  float height = bg->sizeDelta.y;
  toast()->ShowMessage("A rather longer message than before");
  float before = bg->sizeDelta.x;
  Step();
  float w = toast()->messageTransform->node()->Get<eng::UiText>()->PreferredWidth();
  // The 30 is the margin of both sides together, so the width follows the text while the height
  // saved above must not change.
  EXPECT_FLOAT_EQ(bg->sizeDelta.x, w + 30);
  EXPECT_NE(before, bg->sizeDelta.x) << "fitted on the next frame, not at once";
  EXPECT_FLOAT_EQ(bg->sizeDelta.y, height);
  // An empty message shrinks the banner to its margin.
  StepSeconds(3);
  // The 3 s wait outlasts the earlier message's 1.5 s and its 1.0 s of hiding, so this one shows
  // at once and is not queued.
  toast()->ShowMessage("");
  Step(2);
  EXPECT_FLOAT_EQ(bg->sizeDelta.x, 30);
}

TEST_F(Services, EffectsFollowTheSoundSetting) {
  Start(1);
  Step(2);
  auto& mixer = eng::Audio::mixer();
  SoundManager* sm = SoundManager::instance.get();
  struct Case {
    bool sound;
    int clicks;
    bool timer;
  };
  for (Case c : {Case{true, 1, true}, Case{false, 0, false}}) {
    SCOPED_TRACE(c.sound ? "sound on" : "sound off");
    GameManager::Sound(c.sound);
    // Forgets the starts counted so far, so that the sound-off case does not see the click from
    // the sound-on case.
    mixer.ClearProbe();
    sm->PlaybtnSfx();
    sm->PlaySingle(nullptr);  // no clip: nothing, either way
    EXPECT_EQ(mixer.StartCount("buttonClick"), c.clicks);
    sm->PlayTimerSound();
    EXPECT_EQ(sm->efxSource->isPlaying(), c.timer);
    sm->StopTimerSound();
    EXPECT_FALSE(sm->efxSource->isPlaying()) << "stopping works whatever the setting";
    // Stopping must also let go of the clip, even in the muted case where the timer sound never
    // began.
    EXPECT_EQ(sm->efxSource->clip(), nullptr);
  }
}

TEST_F(Services, VibrationFollowsItsSetting) {
  Start(1);
  Step(2);
  // Kept so that the checks compare with the count at this point and do not depend on vibrations
  // during start-up.
  int before = engine->services().vibrations;
  GameManager::Vibration(false);
  SoundManager::instance->playVibrate();
  EXPECT_EQ(engine->services().vibrations, before);
  GameManager::Vibration(true);
  SoundManager::instance->playVibrate();
  EXPECT_EQ(engine->services().vibrations, before + 1);
}

TEST_F(Services, TheFirstEffectPlayerServesTheWholeRun) {
  Start(0);
  Step(2);
  // Taken before the load, to tell the original player from the one that the new scene brings with
  // it.
  eng::Ref<SoundManager> first = SoundManager::instance;
  engine->LoadScene("GameScene");
  // Gives the second player the frames it needs to start up and remove itself.
  Step(2);
  EXPECT_EQ(SoundManager::instance.get(), first.get()) << "the game scene's copy removed itself";
  // Equal pointers would also pass if both were null; the count shows that exactly one player is
  // really there.
  EXPECT_EQ(engine->FindAll<SoundManager>().size(), 1u);
}

}  // namespace
