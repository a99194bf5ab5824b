// One-shot delayed tasks on a host behaviour, and the second-counter label.
#include "ui/Timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"
#include "ui/TimerText.h"

using namespace eng;

namespace {

// Forwards the engine's start and frame callbacks to whatever functions a test has set, so each
// test can act from inside a callback. An unset function is skipped.
class Host : public Cloneable<Host, Behaviour> {
 public:
  std::function<void(Host&)> onStart, onFrame;
  void OnStart() override {
    if (onStart) onStart(*this);
  }
  void OnFrame() override {
    if (onFrame) onFrame(*this);
  }
};

// Runs each test on its own engine with a manual clock and a fixed seed. Time moves only through
// Step, at 1/60 s a frame, so 60 frames are one second and tests can name exact frames.
class TimerTest : public ::testing::Test {
 protected:
  static EngineConfig Config() {
    EngineConfig cfg;
    cfg.clock = std::make_shared<ManualClock>();
    cfg.seed = 5;
    return cfg;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(1.0 / 60.0);
  }
  unsigned long long frame() const { return engine.time().frameCount; }
  Engine engine{Config()};
};

// --- Timer::Schedule ---

TEST_F(TimerTest, NoDelayTaskRunsOnALaterFrameNeverInsideTheCall) {
  enum class From { BetweenFrames, OnStart, OnFrame };
  for (From from : {From::BetweenFrames, From::OnStart, From::OnFrame}) {
    SCOPED_TRACE(from == From::BetweenFrames ? "between frames"
                 : from == From::OnStart     ? "from OnStart"
                                             : "from OnFrame");
    Node* n = engine.CreateNode("host");
    auto* host = n->Add<Host>();
    // Zero also means "not scheduled yet" for the OnFrame case below. That case runs last, after
    // 14 frames of the shared engine, so a real frame number can't be mistaken for it.
    unsigned long long scheduledOn = 0, ranOn = 0;
    int runs = 0;
    bool ranInsideTheCall = false;
    auto schedule = [&](Host& h) {
      scheduledOn = frame();
      Timer::Schedule(&h, 0, [&] {
        ++runs;
        ranOn = frame();
      });
      // Read straight after Schedule returns: a task run synchronously would already have raised
      // the count.
      ranInsideTheCall = runs > 0;
      EXPECT_EQ(Timer::behaviour.get(), &h);
    };
    if (from == From::OnStart) host->onStart = schedule;
    if (from == From::OnFrame)
      host->onFrame = [&](Host& h) {
        if (!scheduledOn) schedule(h);
      };
    Step();
    // Between frames the counter still holds the frame that just ended, so the next frame is
    // scheduledOn + 1 here too.
    if (from == From::BetweenFrames) schedule(*host);
    Step(5);
    EXPECT_FALSE(ranInsideTheCall);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, scheduledOn + 1);
    // The host's functions and the task refer to this pass's locals, so the host has to be gone
    // before they leave scope.
    engine.Destroy(n);
    Step();
  }
}

TEST_F(TimerTest, DelayedTaskRunsOnceOnTheFirstFramePastItsDelay) {
  auto* host = engine.CreateNode("host")->Add<Host>();
  Step();
  const double scheduledAt = engine.time().time;
  int runs = 0;
  double ranAt = 0;
  Timer::Schedule(host, 0.25f, [&] {
    ++runs;
    ranAt = engine.time().time;
  });
  // A full second, four times the delay, so a task that repeated would show up in the count.
  Step(60);
  EXPECT_EQ(runs, 1);
  // 0.25 s is 15 frames, but summed 1/60 steps may land a hair short, hence the small slack. The
  // upper bound leaves no room for a whole extra frame.
  EXPECT_GE(ranAt - scheduledAt, 0.25 - 1e-6);
  EXPECT_LT(ranAt - scheduledAt, 0.25 + 1.0 / 60);
}

TEST_F(TimerTest, TaskEndsUnrunWithItsHost) {
  struct Case {
    const char* name;
    void (*end)(Engine&, Node*);
  } cases[] = {
      {"destroyed", [](Engine& e, Node* n) { e.Destroy(n); }},
      {"destroyed at once", [](Engine& e, Node* n) { e.DestroyImmediate(n); }},
      {"deactivated", [](Engine&, Node* n) { n->SetActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* n = engine.CreateNode("host");
    // Tells afterwards whether the node survived; the raw pointer can't.
    Ref<Node> ref(n);
    auto* host = n->Add<Host>();
    int runs = 0;
    // As game code does it: schedule, then lose the host, in the same frame.
    bool done = false;
    host->onFrame = [&](Host& h) {
      // Only the first frame schedules. Without this a reactivated host would schedule new tasks
      // and spoil the count.
      if (std::exchange(done, true)) return;
      Timer::Schedule(&h, 0, [&] { ++runs; });
      Timer::Schedule(&h, 0.5f, [&] { ++runs; });
      c.end(engine, h.node());
    };
    Step(60);
    // Holds for the deactivated host. Waking it and running past the 0.5 s delay again shows that
    // its tasks were dropped, not merely paused.
    if (ref) {
      n->SetActive(true);
      Step(60);
      engine.Destroy(n);
      Step();
    }
    EXPECT_EQ(runs, 0);
  }
  // A null host is accepted and its task discarded; the body fails the test if it ever runs.
  Timer::Schedule(nullptr, 0, [] { FAIL() << "no host, no task"; });
  Step(2);
  EXPECT_EQ(engine.RunningRoutineCount(), 0u);
}

// --- TimerText ---

TEST(TimerTextFormat, FieldsAndLayouts) {
  // 3725 s is 1 h 2 min 5 s. The hour appears only when both hour and minute are on; the other
  // combinations here give minutes and seconds, even with one of those two switched off.
  struct Case {
    int seconds;
    bool hour, minute, second;
    const char* text;
  } cases[] = {
      {0, false, true, true, "00:00"},       {59, false, true, true, "00:59"},
      {60, false, true, true, "01:00"},      {3725, false, true, true, "02:05"},
      {3725, true, true, true, "01:02:05"},  {3725, true, true, false, "01:02"},
      {3725, true, false, true, "02:05"},    {3725, false, true, false, "02:05"},
      {86399, true, true, true, "23:59:59"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimerText::Format(c.seconds, c.hour, c.minute, c.second), c.text)
        << c.seconds << " s, h" << c.hour << " m" << c.minute << " s" << c.second;
}

class TimerTextTest : public TimerTest {
 protected:
  // Builds a three-second countdown beside a label and runs one frame, so the components have
  // started before the test body. textUI is left unset because the timer is expected to find the
  // label itself.
  void SetUp() override {
    Node* n = engine.CreateNode("timer");
    n->Add<UiRect>();
    label = n->Add<UiText>();
    timer = n->Add<TimerText>();
    timer->countUp = false;
    timer->timeValue = 3;
    timer->onCountDownComplete = [this] { completions.push_back(frame()); };
    Step();
  }
  // Steps frames and notes every label change with its frame.
  void Watch(int frames) {
    for (int i = 0; i < frames; ++i) {
      // Compares text, so rewriting the label with the same value is not a change. Changes made
      // outside Watch, such as by SetTime, are not recorded.
      std::string before = label->text;
      Step();
      if (label->text != before) changes.push_back({frame(), label->text});
    }
  }
  struct Change {
    unsigned long long frame;
    std::string text;
    bool operator==(const Change&) const = default;
  };
  UiText* label = nullptr;
  TimerText* timer = nullptr;
  std::vector<unsigned long long> completions;
  std::vector<Change> changes;
};

TEST_F(TimerTextTest, ShowsItsTimeFromTheStart) {
  EXPECT_EQ(timer->textUI, label) << "the label beside it on its node";
  EXPECT_EQ(label->text, "00:03");
  timer->SetTime(-5);
  EXPECT_EQ(timer->timeValue, 0);
  EXPECT_EQ(label->text, "00:00");
  timer->showHour = true;
  timer->SetTime(3725);
  EXPECT_EQ(label->text, "01:02:05");
}

TEST_F(TimerTextTest, CountdownTicksOnceASecondAndCompletesASecondAfterZero) {
  const unsigned long long start = frame();
  timer->Run();
  EXPECT_EQ(label->text, "00:03");
  Watch(400);
  std::vector<Change> expected = {
      {start + 60, "00:02"}, {start + 120, "00:01"}, {start + 180, "00:00"}};
  EXPECT_EQ(changes.size(), expected.size());
  // EXPECT lets the test go on after a size mismatch, so the loop stops at the shorter list.
  for (size_t i = 0; i < std::min(changes.size(), expected.size()); ++i) {
    EXPECT_EQ(changes[i].frame, expected[i].frame) << changes[i].text;
    EXPECT_EQ(changes[i].text, expected[i].text);
  }
  // Zero stays on show for a full second: it appears at +180 and completion comes at +240.
  EXPECT_EQ(completions, std::vector<unsigned long long>{start + 240});
  EXPECT_FALSE(timer->isRunning);
  EXPECT_EQ(engine.RunningRoutineCount(), 0u);
}

TEST_F(TimerTextTest, CountsUpWithoutEnd) {
  timer->countUp = true;
  timer->Run();
  // 2.5 seconds hold two ticks, 3 to 4 to 5.
  Watch(150);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].text, "00:05");
  EXPECT_TRUE(completions.empty());
  EXPECT_TRUE(timer->isRunning);
}

TEST_F(TimerTextTest, RunWhileRunningChangesNothing) {
  const unsigned long long start = frame();
  timer->Run();
  Watch(30);
  timer->Run();
  EXPECT_EQ(engine.RunningRoutineCount(), 1u);
  Watch(100);
  ASSERT_EQ(changes.size(), 2u);
  // A restart at frame 30 would have moved the first tick to +90.
  EXPECT_EQ(changes[0].frame, start + 60) << "the second Run did not restart the second";
  EXPECT_EQ(changes[0].text, "00:02");
  EXPECT_EQ(changes[1].frame, start + 120);
  EXPECT_EQ(changes[1].text, "00:01");
}

TEST_F(TimerTextTest, RunWithNothingLeftCompletesAtOnce) {
  timer->SetTime(0);
  const unsigned long long now = frame();
  timer->Run();
  // Same frame number as before Run, so completion is called inside Run and not by a later frame.
  EXPECT_EQ(completions, std::vector<unsigned long long>{now});
  EXPECT_FALSE(timer->isRunning);
  Watch(120);
  EXPECT_EQ(completions.size(), 1u);
  EXPECT_TRUE(changes.empty());
}

TEST_F(TimerTextTest, StopHoldsTheTimeWithoutCompletingAndRunCarriesOn) {
  timer->Run();
  Watch(90);  // "02" shown at 60
  timer->Stop();
  Watch(600);
  EXPECT_TRUE(completions.empty());
  EXPECT_EQ(label->text, "00:02");
  EXPECT_EQ(timer->timeValue, 2);

  // Resumed a moment after a stop: one tick a second from the new Run, not two.
  changes.clear();
  timer->Run();
  const unsigned long long resumed = frame();
  // Stopping and running again within a second would expose a leftover routine from the earlier
  // Run, as its tick would come before again + 60.
  Watch(10);
  timer->Stop();
  Watch(5);
  timer->Run();
  const unsigned long long again = frame();
  Watch(300);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].frame, again + 60) << "resumed at " << resumed;
  EXPECT_EQ(changes[0].text, "00:01");
  EXPECT_EQ(changes[1].frame, again + 120);
  EXPECT_EQ(changes[1].text, "00:00");
  // From 2 the label reaches 1 at +60 and 0 at +120, then completes at +180.
  EXPECT_EQ(completions, std::vector<unsigned long long>{again + 180});
}

}  // namespace
