// The engine core: lifecycle order, destroy and handles, routines, delayed calls, scenes.
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace eng;

namespace {

// Where Record writes, set by the fixture's SetUp and cleared by its TearDown, so probes and
// routines can log without knowing the fixture. While it is null, Record drops the entry. That
// matters at the end of a test, when events is destroyed before engine and a late OnDestroy must
// not write into it.
std::vector<std::string>* g_events = nullptr;

void Record(const std::string& e) {
  if (g_events) g_events->push_back(e);
}

class Probe : public Cloneable<Probe, Behaviour> {
 public:
  std::string id;
  Probe* spawnOnFrame = nullptr;  // template to copy on the first frame
  Probe() = default;
  explicit Probe(std::string i) : id(std::move(i)) {}
  void OnCreate() override { Record(id + ".create"); }
  void OnEnable() override { Record(id + ".enable"); }
  void OnStart() override { Record(id + ".start"); }
  void OnFrame() override {
    Record(id + ".frame");
    if (spawnOnFrame) {
      // OnCreate of the copy runs inside Instantiate, before the new id is set, so creation is
      // logged as "t.create" and later steps as "spawned.start" and so on. Clearing both pointers
      // keeps the spawn to one: neither the copy nor this probe spawns again.
      auto* copy = engine().Instantiate(spawnOnFrame);
      copy->id = "spawned";
      copy->spawnOnFrame = nullptr;
      spawnOnFrame = nullptr;
    }
  }
  void OnDisable() override { Record(id + ".disable"); }
  void OnDestroy() override { Record(id + ".destroy"); }
  // Invoke and InvokeRepeating reach a method by its name through here. True means the name was
  // handled; other names go on to the base class. The frame count goes into the log so a test can
  // tell on which frame the call landed.
  bool CallMethod(std::string_view name) override {
    if (name == "Ping") {
      Record(id + ".ping@" + std::to_string(engine().time().frameCount));
      return true;
    }
    return Behaviour::CallMethod(name);
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { g_events = &events; }
  void TearDown() override { g_events = nullptr; }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(1.0 / 60.0);
  }
  std::vector<std::string> Only(const std::string& suffix) const {
    std::vector<std::string> out;
    // The size test comes first because e.size() - suffix.size() is unsigned and would wrap for an
    // event shorter than the suffix.
    for (auto& e : events)
      if (e.size() >= suffix.size() &&
          e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(e);
    return out;
  }
  Engine engine;
  std::vector<std::string> events;
};

TEST_F(EngineTest, LoadedSceneCreatesEveryObjectBeforeAnyStarts) {
  engine.RegisterScene("A", [](Engine& e) {
    e.CreateNode("a")->Add<Probe>("a");
    Node* b = e.CreateNode("b");
    b->Add<Probe>("b");
    e.CreateNode("c", b)->Add<Probe>("c");
  });
  engine.LoadSceneNow(0);
  EXPECT_EQ(events, (std::vector<std::string>{"a.create", "a.enable", "b.create", "b.enable",
                                              "c.create", "c.enable"}));
  events.clear();
  Step();
  EXPECT_EQ(events, (std::vector<std::string>{"a.start", "b.start", "c.start", "a.frame", "b.frame",
                                              "c.frame"}));
}

TEST_F(EngineTest, ObjectCreatedMidFrameStartsBeforeItsFirstFrame) {
  Node* tmpl = engine.CreateTemplate("t");
  tmpl->Add<Probe>("t");
  Node* host = engine.CreateNode("host");
  auto* p = host->Add<Probe>("host");
  p->spawnOnFrame = tmpl->Get<Probe>();
  Step();
  // The copy is created at once (its creation step runs inside Instantiate)...
  EXPECT_EQ(Only(".create"), (std::vector<std::string>{"host.create", "t.create"}));
  events.clear();
  Step();
  // ...and starts at the beginning of the next frame, before its first frame.
  EXPECT_EQ(events, (std::vector<std::string>{"spawned.start", "host.frame", "spawned.frame"}));
  for (auto& e : events) EXPECT_NE(e.rfind("t.", 0), 0u) << "templates never run: " << e;
}

TEST_F(EngineTest, InactiveObjectIsCreatedWhenFirstActivated) {
  Node* n = engine.CreateNode("n");
  // Deactivated before the probe is added, so creation has to wait: the first SetActive(true) runs
  // create and enable at once, without a frame.
  n->SetActive(false);
  n->Add<Probe>("n");
  Step();
  EXPECT_TRUE(events.empty());
  n->SetActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"n.create", "n.enable"}));
  n->SetActive(false);
  Step();
  EXPECT_EQ(events.back(), "n.disable");
}

TEST_F(EngineTest, DestroyAtFrameEndAndHandlesGoDead) {
  Node* parent = engine.CreateNode("parent");
  auto* probe = parent->Add<Probe>("p");
  Node* child = engine.CreateNode("child", parent);
  Ref<Node> parentRef(parent), childRef(child);
  Ref<Probe> probeRef(probe);
  Step();
  engine.Destroy(parent);
  EXPECT_TRUE(parentRef) << "plain destroy waits for the end of the frame";
  Step();
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef) << "children go with their parent";
  EXPECT_FALSE(probeRef);
  EXPECT_EQ(Only(".destroy"), (std::vector<std::string>{"p.destroy"}));
  EXPECT_EQ(engine.LiveNodeCount(), 0u);
}

TEST_F(EngineTest, DestroyAfterDelayLandsOnTheFirstFrameEndPastIt) {
  Node* n = engine.CreateNode("n");
  Ref<Node> ref(n);
  engine.Destroy(n, 0.5);
  int frames = 0;
  while (ref && frames < 100) {
    Step();
    ++frames;
  }
  // 0.5 s at 1/60 s a frame is 30 frames. The exact count also means that rounding in the summed
  // time must not push the end to frame 31; the cap of 100 only stops the loop if the node never
  // dies.
  EXPECT_EQ(frames, 30);
}

TEST_F(EngineTest, DestroyImmediateDuringCreationStopsTheRest) {
  class SelfDestruct : public Cloneable<SelfDestruct, Behaviour> {
   public:
    void OnCreate() override { engine().DestroyImmediate(node()); }
  };
  engine.RegisterScene("A", [](Engine& e) {
    Node* n = e.CreateNode("dup");
    n->Add<SelfDestruct>();
    n->Add<Probe>("later");
  });
  engine.LoadSceneNow(0);
  Step();
  EXPECT_TRUE(events.empty()) << "nothing else of the destroyed object ran";
}

TEST_F(EngineTest, TemplateCopyKeepsComponentsTransformAndChildren) {
  Node* t = engine.CreateTemplate("knife");
  t->SetTag("Knife");
  t->SetLocalScale(2);
  t->Add<Probe>("k");
  Node* handle = engine.CreateTemplate("handle");
  handle->SetParent(t, false);
  Node* parent = engine.CreateNode("spawn");
  parent->SetPosition({1, 2, 0});
  // Position and rotation are world values even with a parent given: the parent sits at (1, 2),
  // yet the copy ends at (1, 0), not at (2, 2). The scale of 2 comes from the template.
  Node* copy = engine.Instantiate(t, {1, 0, 0}, 90, parent);
  EXPECT_EQ(copy->tag(), "Knife");
  EXPECT_EQ(copy->parent(), parent);
  EXPECT_NEAR(copy->position().x, 1, 1e-5);
  EXPECT_NEAR(copy->position().y, 0, 1e-5);
  EXPECT_NEAR(copy->rotation(), 90, 1e-4);
  EXPECT_EQ(copy->localScale(), Vec3(2, 2, 2));
  ASSERT_EQ(copy->ChildCount(), 1u);
  EXPECT_EQ(copy->Child(0)->name(), "handle");
  ASSERT_NE(copy->Get<Probe>(), nullptr);
  EXPECT_NE(copy->Get<Probe>(), t->Get<Probe>());
}

TEST_F(EngineTest, WorldTransformFollowsRotatingParent) {
  Node* wheel = engine.CreateNode("wheel");
  wheel->SetPosition({0, 3, 0});
  Node* knife = engine.CreateNode("knife");
  knife->SetPosition({0, 1, 0});
  knife->SetParent(wheel, true);
  // SetParent with true keeps the world pose: height 1 under a wheel at height 3 becomes local -2.
  // Turning the wheel by 90 degrees carries local (0, -2) to (2, 0), which is (2, 3) in the world.
  EXPECT_NEAR(knife->localPosition().y, -2, 1e-5);
  wheel->SetLocalRotation(90);
  EXPECT_NEAR(knife->position().x, 2, 1e-5);
  EXPECT_NEAR(knife->position().y, 3, 1e-5);
  EXPECT_NEAR(knife->rotation(), 90, 1e-4);
}

// --- routines ---

class Runner : public Cloneable<Runner, Behaviour> {};

// The string is taken by value so that it lives in the coroutine's own frame; a reference to the
// caller's temporary would dangle once the wait suspends.
Routine WaitThenRecord(double seconds, std::string what) {
  co_await WaitSeconds(seconds);
  Record(what);
}

// Counts before it waits, so the first count falls inside StartRoutine and each later one on a
// frame. It never returns by itself: it runs until it is stopped or its host ends, and counter
// must outlive it.
Routine CountFrames(int* counter) {
  for (;;) {
    ++*counter;
    co_await NextFrame{};
  }
}

TEST_F(EngineTest, RoutineWaitsGameSecondsAndEndsOnAFrame) {
  auto* r = engine.CreateNode("r")->Add<Runner>();
  Step();
  double startedAt = engine.time().time;
  r->StartRoutine(WaitThenRecord(0.5, "done"));
  int frames = 0;
  while (events.empty() && frames < 100) {
    Step();
    ++frames;
  }
  EXPECT_EQ(frames, 30);
  EXPECT_GE(engine.time().time - startedAt, 0.5 - 1e-9);
}

TEST_F(EngineTest, WaitUntilIsTestedOncePerFrame) {
  auto* r = engine.CreateNode("r")->Add<Runner>();
  int tests = 0;
  bool open = false;
  // The pointers are parameters, not captures: parameters are copied into the coroutine frame,
  // whereas captures stay in the lambda object and would be lost if that went first.
  auto body = [](int* tests, bool* open) -> Routine {
    co_await WaitUntil([=] {
      ++*tests;
      return *open;
    });
    Record("through");
  };
  r->StartRoutine(body(&tests, &open));
  Step(3);
  // Three frames give exactly three tests, so the condition is not tried inside StartRoutine as
  // well, which would make four.
  EXPECT_EQ(tests, 3);
  open = true;
  Step();
  EXPECT_EQ(events, (std::vector<std::string>{"through"}));
}

TEST_F(EngineTest, RoutineEndsUnrunWithItsHost) {
  struct Case {
    const char* name;
    void (*end)(Engine&, Node*);
  };
  const Case cases[] = {
      {"destroyed", [](Engine& e, Node* n) { e.Destroy(n); }},
      {"deactivated", [](Engine&, Node* n) { n->SetActive(false); }},
      {"parent deactivated", [](Engine&, Node* n) { n->parent()->SetActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    Node* parent = engine.CreateNode("parent");
    Node* host = engine.CreateNode("host", parent);
    auto* r = host->Add<Runner>();
    r->StartRoutine(WaitThenRecord(0.1, "ran"));
    Step();
    c.end(engine, host);
    Step(20);
    EXPECT_TRUE(events.empty());
    // Only the parent-deactivated case gets in here; in the other two the parent is still active.
    // Twenty frames are well past the 0.1 s wait, which is 6 frames.
    if (parent->alive() && !parent->activeSelf()) {
      parent->SetActive(true);
      Step(20);
      EXPECT_TRUE(events.empty()) << "reactivation does not revive it";
    }
    engine.Destroy(parent);
    Step();
  }
  EXPECT_EQ(engine.RunningRoutineCount(), 0u);
}

TEST_F(EngineTest, StopRoutineByHandle) {
  auto* r = engine.CreateNode("r")->Add<Runner>();
  int count = 0;
  RoutineHandle h = r->StartRoutine(CountFrames(&count));
  EXPECT_EQ(count, 1) << "runs to its first wait at once";
  Step(2);
  EXPECT_EQ(count, 3);
  r->StopRoutine(h);
  Step(2);
  EXPECT_EQ(count, 3);
}

// --- delayed calls ---

TEST_F(EngineTest, DelayedAndRepeatingCallsLandOnTheRightFrame) {
  auto* p = engine.CreateNode("p")->Add<Probe>("p");
  Step();  // frame 1, time 1/60
  events.clear();
  p->Invoke("Ping", 0.5);                // due at 31/60: frame 31
  p->InvokeRepeating("Ping", 1.0, 0.5);  // frames 61, 91, 121
  // Frame 1 plus 125 steps ends at frame 126, after the third repeat and short of the next one,
  // due at frame 151. CancelInvoke below therefore finds the repeating call still pending.
  Step(125);
  EXPECT_EQ(Only("ping@31").size(), 1u);
  std::vector<std::string> pings;
  for (auto& e : events)
    if (e.find(".ping@") != std::string::npos) pings.push_back(e);
  EXPECT_EQ(pings, (std::vector<std::string>{"p.ping@31", "p.ping@61", "p.ping@91", "p.ping@121"}));
  p->CancelInvoke("Ping");
  events.clear();
  Step(60);
  EXPECT_TRUE(Only("@" + std::to_string(engine.time().frameCount)).empty());
  EXPECT_FALSE(p->IsInvoking("Ping"));
}

TEST_F(EngineTest, SceneLoadReplacesTheSceneFromTheNextFrameAndKeepsPersistentObjects) {
  std::vector<std::string> loaded;
  engine.AddSceneLoadedListener(
      [&](int i, const std::string& n) { loaded.push_back(std::to_string(i) + n); });
  engine.RegisterScene("Home", [](Engine& e) {
    e.CreateNode("homeThing")->Add<Probe>("home");
    if (!e.FindByName("keeper")) {
      Node* k = e.CreateNode("keeper");
      k->Add<Probe>("keeper");
      e.KeepAcrossLoads(k);
    }
  });
  engine.RegisterScene("Game", [](Engine& e) { e.CreateNode("gameThing")->Add<Probe>("game"); });
  engine.LoadSceneNow(0);
  Step();
  // Only requests the switch: the old scene stays until the next frame, unlike LoadSceneNow, which
  // has built the scene when it returns.
  engine.LoadScene("Game");
  EXPECT_NE(engine.FindByName("homeThing"), nullptr) << "the old scene runs out its frame";
  Step();
  EXPECT_EQ(engine.FindByName("homeThing"), nullptr);
  EXPECT_NE(engine.FindByName("keeper"), nullptr);
  EXPECT_NE(engine.FindByName("gameThing"), nullptr);
  EXPECT_EQ(engine.activeSceneName(), "Game");
  EXPECT_EQ(loaded, (std::vector<std::string>{"0Home", "1Game"}));
}

}  // namespace
