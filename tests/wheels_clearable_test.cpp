// Every wheel the game ships can be cleared within its knife budget, proved by the autoplay
// player on the real game scene; and a long run does not grow.
#include "gameplay/Circle.h"
#include "platform/tween/Tween.h"
#include "support/GameFixture.h"

namespace {

class Wheels : public GameFixture {
 protected:
  // Starts a run whose first stage is the given wheel template (or boss record).
  void StartOn(size_t index, bool boss, uint64_t seed) {
    Start(1, boss ? 5 : 1, seed);
    GamePlayManager* m = GamePlayManager::instance.get();
    ASSERT_NE(m, nullptr);
    // The scene's editor values, narrowed to the wheel under test.
    if (boss)
      m->BossTemplates = {m->BossTemplates[index]};
    else
      m->circleTemplates[0] = m->circleTemplates[index];
  }
  // Plays the first stage out: true when it was cleared without a failure.
  bool ClearFirstStage(float marginDeg) {
    AutoPlayer::Settings s;
    s.pressContinue = false;
    s.marginDeg = marginDeg;
    AutoPlayer bot(*engine, s);
    int start = 0;
    bot.RunUntil([&] { return GameManager::Stage() > 0 && gm() && gm()->currentCircle; }, 2);
    start = GameManager::Stage();
    bool done =
        bot.RunUntil([&] { return GameManager::isGameOver || GameManager::Stage() > start; }, 90);
    return done && !GameManager::isGameOver;
  }
};

TEST_F(Wheels, EveryWheelCanBeClearedWithinItsBudget) {
  Start(1);
  const size_t wheels = gm()->circleTemplates.size();
  const size_t bosses = gm()->BossTemplates.size();
  engine.reset();
  for (size_t i = 0; i < wheels + bosses; ++i) {
    bool boss = i >= wheels;
    size_t index = boss ? i - wheels : i;
    // One clean clear proves the wheel fair; a tighter player is tried on crowded wheels.
    bool cleared = false;
    for (float margin : {11.0f, 13.0f, 9.0f})
      for (uint64_t seed = 1; seed <= 6 && !cleared; ++seed) {
        StartOn(index, boss, seed * 7919 + i);
        cleared = ClearFirstStage(margin);
        engine.reset();
      }
    EXPECT_TRUE(cleared) << (boss ? "boss " : "wheel ") << index;
  }
}

// A long session with continues and restarts; what a stage leaves behind must go with it.
TEST_F(Wheels, ALongRunLeavesNothingBehind) {
#if defined(__SANITIZE_ADDRESS__)
  const int stages = 120;
#else
  const int stages = 1000;
#endif
  Start(1, 0, 99);
  runtime->ads->settings().videoSeconds = 0.2;
  AutoPlayer bot(*engine);
  int played = 0, lastStage = 0;
  size_t nodesAt100 = 0, routinesAt100 = 0, tweensAt100 = 0;
  size_t maxNodes = 0;
  while (played < stages) {
    bot.Step();
    int s = GameManager::Stage();
    if (s != lastStage) {
      lastStage = s;
      ++played;
      if (played == stages / 10) {
        nodesAt100 = engine->LiveNodeCount();
        routinesAt100 = engine->RunningRoutineCount();
        tweensAt100 = engine->tweens().Count();
      }
      maxNodes = std::max(maxNodes, engine->LiveNodeCount());
    }
    ASSERT_LT(engine->time().time, stages * 60.0) << "the run got stuck at stage " << s;
  }
  // Counts fluctuate with what is on screen, but do not climb with the stage number.
  EXPECT_LE(engine->LiveNodeCount(), nodesAt100 + 40);
  EXPECT_LE(engine->RunningRoutineCount(), routinesAt100 + 6);
  EXPECT_LE(engine->tweens().Count(), tweensAt100 + 12);
  EXPECT_LT(maxNodes, 400u);
}

}  // namespace
