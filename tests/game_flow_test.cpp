// The game scene played headless with real physics and real timing: stages, bosses, the
// continue offer, lives, best scores, apples, analytics, the back key and the settings.
#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "gameplay/Apple.h"
#include "gameplay/Circle.h"
#include "gameplay/Knife.h"
#include "gameplay/KnifeCounter.h"
#include "menus/GeneralFunction.h"
#include "platform/audio/AudioSource.h"
#include "platform/gfx/Sprite.h"
#include "platform/physics/Body.h"
#include "support/GameFixture.h"
#include "ui/Toast.h"

namespace {

// Scene events land on whole frames, so the timing checks below allow a few of these either way.
constexpr double kFrame = 1.0 / 60.0;

bool IsAdReady() {
  AdController* ads = AdController::instance.get();
  return ads && ads->rewardBasedVideo && ads->rewardBasedVideo->IsLoaded();
}

class GameFlow : public GameFixture {
 protected:
  // Null while there is no manager or no current wheel, so code waiting for a stage tests it
  // first. KnifeWaiting takes gm() for granted and may be called only while the manager exists.
  Circle* wheel() { return gm() ? gm()->currentCircle.get() : nullptr; }
  int Dimmed() {
    int n = 0;
    for (eng::Node* icon : KnifeCounter::intance->iconList)
      if (icon->Get<eng::UiImage>()->color == KnifeCounter::intance->deactiveColor) ++n;
    return n;
  }
  bool KnifeWaiting() {
    // A knife already thrown can still be a child of the spawn point, for instance while a
    // deflected one fades, so isFire decides and not the mere presence of a child.
    for (eng::Node* c : gm()->KnifeSpawnPoint->children())
      if (auto* k = c->Get<Knife>(); k && !k->isFire) return true;
    return false;
  }
  // Plays until the run fails: sticks one knife first so there is something to hit.
  void FailRun(AutoPlayer& bot) {
    int before = GameManager::score();
    // With no knife on the wheel there is nothing to collide with, so the bot first scores one; a
    // rising score is the sign that it stuck.
    if (!wheel() || wheel()->node()->ChildCount() == 0 ||
        std::none_of(wheel()->node()->children().begin(), wheel()->node()->children().end(),
                     [](eng::Node* c) { return c->CompareTag("Knife"); })) {
      ASSERT_TRUE(bot.RunUntil([&] { return GameManager::score() > before; }, 10));
    }
    // Aiming at knives is switched off again at the end so that the same bot can play on normally
    // after a continue. The ASSERT macros return from the enclosing function, which therefore has
    // to be void.
    bot.AimAtKnives(true);
    ASSERT_TRUE(bot.RunUntil([] { return GameManager::isGameOver; }, 20));
    bot.AimAtKnives(false);
  }
  std::vector<std::string> EventsFrom(size_t from) {
    // A local copy, because both iterators must come from one vector; the min turns a mark past
    // the end into an empty result.
    auto all = Events();
    return {all.begin() + std::min(from, all.size()), all.end()};
  }
};

TEST_F(GameFlow, StageClearedKnifeByKnifeThenTheNextStageOnTime) {
  Start(1);
  AutoPlayer bot(*engine);
  ASSERT_TRUE(bot.RunUntil([&] { return wheel() && KnifeWaiting(); }, 2));
  // A Ref, since the wheel is destroyed during the test and its death is checked at the end; the
  // budget is copied out for the same reason.
  eng::Ref<Circle> first(wheel());
  const int budget = first->totalKnife;
  EXPECT_EQ(static_cast<int>(KnifeCounter::intance->iconList.size()), budget);
  EXPECT_EQ(Events(), (std::vector<std::string>{"StageProgression:Stage 1:Start",
                                                "progression:start:Stage 1"}));

  // Knife by knife: one point and one more dimmed icon each.
  for (int k = 1; k < budget; ++k) {
    // Runs to budget - 1 only: the last knife clears the stage, and the times below are measured
    // from the moment it hits.
    ASSERT_TRUE(bot.RunUntil([&] { return GameManager::score() == k; }, 10)) << "knife " << k;
    EXPECT_EQ(Dimmed(), k);
    EXPECT_EQ(static_cast<int>(first->hitedKnife.size()), k);
  }
  ASSERT_TRUE(bot.RunUntil([&] { return GameManager::score() == budget; }, 10));
  const double hit = now();
  EXPECT_EQ(Events().back(), "progression:complete:Stage 1");
  EXPECT_FALSE(first->sprite()->enabled()) << "the wheel bursts at once";

  // 0.02 s: everything stuck is thrown off.
  auto thrownOff = [&] {
    // Thrown-off knives may still be children of the wheel, so the sign of the burst is that none
    // of them is kinematic any more. The loop below calls this only while first is still alive.
    for (eng::Node* c : first->node()->children())
      if (c->CompareTag("Knife") && c->Get<Knife>()->rb->isKinematic()) return false;
    return true;
  };
  // -1 means not seen yet; each time is taken once, on the first frame that shows the change. mark
  // counts the events up to the clear, so anything beyond it belongs to the next stage.
  double burstAt = -1, nextAt = -1, setupAt = -1;
  size_t mark = Events().size();
  while (now() - hit < 2.5) {
    Step();
    if (burstAt < 0 && first && thrownOff()) burstAt = now() - hit;
    if (nextAt < 0 && GameManager::Stage() == 2) nextAt = now() - hit;
    if (setupAt < 0 && Events().size() > mark) setupAt = now() - hit;
  }
  EXPECT_NEAR(burstAt, 0.02, 2.5 * kFrame);
  // The steps follow one another: the burst after 0.02 s, stage 2 after a further 1.5 s and its
  // first event 0.3 s later. The 2.5 s loop leaves room for all three.
  EXPECT_NEAR(nextAt, 1.52, 2.5 * kFrame);
  EXPECT_NEAR(setupAt, 1.82, 3 * kFrame);
  EXPECT_FALSE(first) << "the old wheel is gone";
  EXPECT_EQ(EventsFrom(mark), (std::vector<std::string>{"StageProgression:Stage 2:Start",
                                                        "progression:start:Stage 2"}));
  EXPECT_EQ(gm()->lblStage->text, "STAGE 2");
  EXPECT_EQ(gm()->lblScore->text, std::to_string(budget));
}

TEST_F(GameFlow, BossIntroBeforeStageFiveAndOutroAfterIt) {
  Start(1, /*debugStage=*/4);
  AutoPlayer bot(*engine);
  for (int stage : {4, 5}) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    ASSERT_TRUE(bot.RunUntil([&] { return wheel() && KnifeWaiting(); }, 4));
    eng::Ref<Circle> w(wheel());
    ASSERT_TRUE(bot.RunUntil([&] { return !w->sprite()->enabled(); }, 60)) << "clears the wheel";
    const double hit = now();
    const char* banner = stage == 4 ? "BossFightStart" : "BossFightEnd";
    ASSERT_TRUE(bot.RunUntil([&] { return Active(banner); }, 3));
    // The banner appears when an ordinary clear would move on, 0.02 s plus 1.5 s after the hit.
    // The next wheel follows 2 s later, which gives the 3.52 s below.
    EXPECT_NEAR(now() - hit, 1.52, 3 * kFrame);
    ASSERT_TRUE(bot.RunUntil(
        [&] { return GameManager::Stage() == stage + 1 && wheel() && wheel() != w.get(); }, 4));
    EXPECT_NEAR(now() - hit, 3.52, 4 * kFrame);
    EXPECT_FALSE(Active(banner));
  }
  EXPECT_EQ(GameManager::Stage(), 6);
  EXPECT_FALSE(wheel()->isBoss);
}

TEST_F(GameFlow, BossStageShowsTheBossNameAndOnlyTheLastMark) {
  Start(1, /*debugStage=*/5);
  Step(3);
  ASSERT_NE(wheel(), nullptr);
  EXPECT_TRUE(wheel()->isBoss);
  EXPECT_EQ(gm()->lblStage->text.rfind("Boss : ", 0), 0u) << gm()->lblStage->text;
  EXPECT_EQ(gm()->lblStage->color, gm()->stageIconActiveColor);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(gm()->stageIcons[i]->node()->activeSelf());
  EXPECT_EQ(gm()->stageIcons[4]->color, gm()->stageIconActiveColor);
}

TEST_F(GameFlow, KnifeOnKnifeEndsTheRunAndTheOfferRunsOutAtTenPointOneSeconds) {
  Start(1);
  AutoPlayer bot(*engine);
  FailRun(bot);
  const double failedAt = now();
  EXPECT_TRUE(GameManager::isGameOver) << "set at the moment of the collision";
  // The collision only sets the flag; the life is taken about 0.5 s later, by the time the offer
  // opens, and the count drops from 5 to 4.
  EXPECT_EQ(GamePlayManager::lives, 5) << "GameOver has not run yet";
  auto ev = Events();
  ASSERT_GE(ev.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(ev.end() - 3, ev.end()),
            (std::vector<std::string>{"DeatAt:Stage 1", "StageProgression:Stage 1:Failed",
                                      "progression:fail:Stage 1"}));
  EXPECT_EQ(engine->services().vibrations, 1);

  ASSERT_TRUE(bot.RunUntil([&] { return Active("ContinueOffer"); }, 2));
  const double offerAt = now();
  EXPECT_NEAR(offerAt - failedAt, 0.5, 2 * kFrame);
  EXPECT_EQ(GamePlayManager::lives, 4);
  EXPECT_FALSE(gm()->live1->activeSelf());
  EXPECT_TRUE(gm()->live2->activeSelf());

  // Leave the countdown alone.
  bool sawHalf = false;
  while (!Active("GameOver") && now() - offerAt < 12) {
    Step();
    // The ring is sampled once a frame. If it empties evenly in about ten seconds, it stays within
    // 0.02 of half for some 0.4 s, around 24 frames, so the sampling cannot step over it.
    if (std::fabs(gm()->adTimerImage->fillAmount - 0.5f) < 0.02f) sawHalf = true;
  }
  EXPECT_TRUE(sawHalf) << "the ring counts down";
  EXPECT_NEAR(now() - offerAt, 10.1, 3 * kFrame);
  EXPECT_FALSE(Active("ContinueOffer"));
  EXPECT_FALSE(SoundManager::instance->efxSource->isPlaying()) << "the ticking stops";
  EXPECT_EQ(gm()->gameOverStageLbl->text, "Stage 1");
}

struct ContinueCase {
  const char* name;
  double waitInOffer;  // seconds before pressing watch
  // True if the failed knife is still fading under the spawn point when the reward arrives. The
  // offer opens 0.5 s after the hit and the video takes 0.2 s: with no wait the reward comes at
  // about 0.7 s, inside the 2 s fade; with a wait of 2 s it comes at about 2.7 s, after it.
  bool fadeStillRunning;
};

class ContinueByVideo : public GameFlow, public ::testing::WithParamInterface<ContinueCase> {};

TEST_P(ContinueByVideo, TheKnifeComesBackAndTheStageGoesOn) {
  const ContinueCase& c = GetParam();
  Start(1);
  runtime->ads->settings().videoSeconds = 0.2;
  AutoPlayer bot(*engine);
  ASSERT_TRUE(bot.RunUntil([&] { return IsAdReady(); }, 3));
  FailRun(bot);
  const double failedAt = now();
  const int stuck = static_cast<int>(wheel()->hitedKnife.size());
  // Taken before the continue as the yardstick: the failed knife is handed back, so the spawn
  // total and the dimmed icons both end at spawned - 1, while the number of stuck knives stays the
  // same.
  const int spawned = gm()->totalSpawnKnife();
  ASSERT_TRUE(bot.RunUntil([&] { return Active("ContinueOffer"); }, 2));
  StepSeconds(c.waitInOffer);
  size_t mark = Events().size();
  TapUi("ContinueOffer", "Panel/Watch");
  EXPECT_TRUE(Active("RewardedVideo"));
  ASSERT_TRUE(bot.RunUntil([&] { return !GameManager::isGameOver; }, 3)) << "rewarded";
  EXPECT_FALSE(Active("ContinueOffer"));
  EXPECT_EQ(gm()->totalSpawnKnife(), spawned - 1);
  EXPECT_EQ(Dimmed(), spawned - 1) << "the failed knife's icon lights again";
  bool deflectedThere = gm()->KnifeSpawnPoint->ChildCount() > 0;
  EXPECT_EQ(deflectedThere, c.fadeStillRunning);
  ASSERT_TRUE(bot.RunUntil([&] { return KnifeWaiting(); }, 3)) << "a knife is handed out";
  if (c.fadeStillRunning) {
    EXPECT_GE(now() - failedAt, 2.0 - kFrame) << "after the 2 s fade";
  }
  EXPECT_EQ(static_cast<int>(wheel()->hitedKnife.size()), stuck) << "same wheel, same knives";
  for (auto& e : EventsFrom(mark)) EXPECT_EQ(e.find(":Start"), std::string::npos) << e;
}

INSTANTIATE_TEST_SUITE_P(Cases, ContinueByVideo,
                         ::testing::Values(ContinueCase{"WithinTheFade", 0.0, true},
                                           ContinueCase{"AfterTheFade", 2.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameFlow, VideoClosedEarlyShowsTheGameOverView) {
  Start(1);
  AutoPlayer bot(*engine);
  ASSERT_TRUE(bot.RunUntil([&] { return IsAdReady(); }, 3));
  FailRun(bot);
  ASSERT_TRUE(bot.RunUntil([&] { return Active("ContinueOffer"); }, 2));
  TapUi("ContinueOffer", "Panel/Watch");
  ASSERT_TRUE(Active("RewardedVideo"));
  // The video length is left alone in this test, and one second in, closing still counts as early:
  // no reward, and the continue is not used up.
  StepSeconds(1);
  TapUi("RewardedVideo", "Close");
  Step(2);
  EXPECT_TRUE(Active("GameOver"));
  EXPECT_FALSE(Active("ContinueOffer"));
  EXPECT_FALSE(gm()->usedAdContinue);
  EXPECT_TRUE(GameManager::isGameOver);
  // The next video is requested after a close.
  EXPECT_TRUE(bot.RunUntil([&] { return IsAdReady(); }, 2));
}

TEST_F(GameFlow, WatchWithNoVideoReadyKeepsTheOfferOpenUntilCancel) {
  Start(1);
  runtime->ads->settings().forceNoFill = true;
  AutoPlayer bot(*engine);
  FailRun(bot);
  ASSERT_TRUE(bot.RunUntil([&] { return Active("ContinueOffer"); }, 2));
  EXPECT_EQ(GamePlayManager::lives, 4) << "the first offer does not depend on a video";
  TapUi("ContinueOffer", "Panel/Watch");
  // Longer than the 10.1 s an untouched offer lasts, so finding it open shows that Watch has
  // stopped the countdown.
  StepSeconds(12);
  EXPECT_TRUE(Active("ContinueOffer")) << "no countdown any more, no video";
  EXPECT_FALSE(Active("GameOver"));
  TapUi("ContinueOffer", "Panel/Cancel");
  EXPECT_TRUE(Active("GameOver"));
}

TEST_F(GameFlow, LivesCountDownAcrossContinuesAndTheFifthGameOverEndsAtOnce) {
  Start(1);
  runtime->ads->settings().videoSeconds = 0.2;
  AutoPlayer bot(*engine);
  // Shown markers after each game over: the last `lives` of live1..live5.
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("game over " + std::to_string(round));
    ASSERT_TRUE(bot.RunUntil([&] { return IsAdReady() && KnifeWaiting(); }, 5));
    FailRun(bot);
    // Just past the 0.5 s between collision and offer, so the life has been taken.
    StepSeconds(0.6);
    EXPECT_EQ(GamePlayManager::lives, 5 - round);
    eng::Node* markers[] = {gm()->live1, gm()->live2, gm()->live3, gm()->live4, gm()->live5};
    // For example, after round 2 there are 3 lives and the test i >= 2 expects live3 to live5.
    // Round 5 has 0 lives but expects the 1 marker left by round 4.
    int expectShown = round == 5 ? 1 : 5 - round;  // the fifth leaves them as they were
    for (int i = 0; i < 5; ++i) EXPECT_EQ(markers[i]->activeSelf(), i >= 5 - expectShown) << i;
    if (round == 5) {
      EXPECT_FALSE(Active("ContinueOffer")) << "a continue was used and lives are out";
      EXPECT_TRUE(Active("GameOver"));
      break;
    }
    ASSERT_TRUE(Active("ContinueOffer"));
    TapUi("ContinueOffer", "Panel/Watch");
    ASSERT_TRUE(bot.RunUntil([&] { return !GameManager::isGameOver; }, 3));
  }
  // Restart refills the lives and shows every marker.
  TapUi("GameOver", "Panel/Restart");
  Step(2);
  EXPECT_EQ(GamePlayManager::lives, 5);
  EXPECT_EQ(GameManager::Stage(), 1);
  EXPECT_EQ(GameManager::score(), 0);
  EXPECT_TRUE(gm()->live1->activeSelf());
}

TEST_F(GameFlow, GameOverViewMarksANewBestIncludingAnEqualScore) {
  struct Case {
    int best, score;
    bool stored;  // a best is in the store
    bool newBest;
  };
  // Covers a best that was never stored, an equal one, a higher one and a lower one; a score equal
  // to the best counts as new, and so does 0 against no record.
  const Case cases[] = {
      {0, 0, false, true}, {5, 5, true, true}, {6, 5, true, false}, {4, 5, true, true}};
  Start(1);
  Step(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.best) + " vs " + std::to_string(c.score));
    if (c.stored)
      GameManager::HighScore(c.best);
    else
      prefs->DeleteKey(GameManager::kHighScoreKey);
    GameManager::score(c.score);
    gm()->showGameOverPopup();
    EXPECT_EQ(gm()->newBestScore->activeSelf(), c.newBest);
    EXPECT_EQ(GameManager::HighScore(), std::max(c.best, c.score));
    EXPECT_EQ(gm()->gameOverSocreLbl->text, std::to_string(c.score));
  }
}

TEST_F(GameFlow, AnAppleIsCollectedOnceAndPersisted) {
  // Find a start whose first wheel carries apples.
  bool found = false;
  // Whether the first wheel has apples depends on the seed. An unlucky engine is torn down before
  // the next Start; the lucky one is kept and played on.
  for (uint64_t seed = 1; seed < 40 && !found; ++seed) {
    Start(1, 0, seed);
    Step(3);
    for (eng::Node* c : wheel()->node()->children()) found |= c->CompareTag("Apple");
    if (!found) engine.reset();
  }
  ASSERT_TRUE(found);
  const size_t applesBefore = engine->FindAll<Apple>().size();
  AutoPlayer bot(*engine);
  bot.AimAtApples(true);
  ASSERT_TRUE(bot.RunUntil([] { return GameManager::Apple() == 1; }, 20));
  // Counts children of the wheel, whereas FindAll counts apples alive anywhere; a hit apple leaves
  // the first count at once and the second only when it is destroyed.
  auto onWheel = [&] {
    size_t n = 0;
    for (eng::Node* c : wheel()->node()->children()) n += c->CompareTag("Apple");
    return n;
  };
  EXPECT_EQ(onWheel(), applesBefore - 1) << "the collected apple leaves the wheel at once";
  EXPECT_EQ(prefs->GetInt(GameManager::kAppleKey), 1) << "persisted at once";
  EXPECT_EQ(GeneralFunction::intance->appleLbl->text, "1");
  StepSeconds(0.5);
  EXPECT_EQ(GameManager::Apple(), 1) << "the knife flew through; one apple only";
  EXPECT_EQ(engine->FindAll<Apple>().size(), applesBefore) << "still splatting";
  // With the 0.5 s above this is 3.5 s after the hit, past the 3 s an apple is left to splat.
  StepSeconds(3);
  EXPECT_EQ(engine->FindAll<Apple>().size(), applesBefore - 1) << "gone 3 s after the hit";
}

TEST_F(GameFlow, BackKeyAsksOnceAndQuitsOnASecondPressWithinThreeSeconds) {
  Start(1);
  Step(2);
  auto back = [&] {
    engine->input().PressBack();
    engine->input().ReleaseBack();
    Step();
  };
  back();
  EXPECT_TRUE(Toast::instance->isShowing);
  EXPECT_EQ(Toast::instance->messageTransform->node()->Get<eng::UiText>()->text,
            "Press again to exit game");
  EXPECT_FALSE(engine->services().quitRequested);
  // The warning has lapsed after 3.2 s, so the second press only asks again and opens a new
  // window; the third, 1 s later, falls inside it and quits.
  StepSeconds(3.2);
  back();
  EXPECT_FALSE(engine->services().quitRequested) << "too late: asks again";
  StepSeconds(1);
  back();
  EXPECT_TRUE(engine->services().quitRequested);
}

TEST_F(GameFlow, SettingsSwitchesStoreTheSettingsAndConfirm) {
  Start(1);
  GameManager::Sound(false);
  Step(2);
  TapUi("HUD", "SettingsButton");
  ASSERT_TRUE(Active("SettingsPanel"));
  auto* sound = engine->FindByName("SoundToggle")->Get<eng::UiToggle>();
  auto* vib = engine->FindByName("VibrationToggle")->Get<eng::UiToggle>();
  EXPECT_FALSE(sound->isOn()) << "restored from the store";
  EXPECT_TRUE(vib->isOn());

  auto& mixer = eng::Audio::mixer();
  mixer.ClearProbe();
  TapUi("SettingsPanel", "Panel/SoundToggle");
  EXPECT_TRUE(GameManager::Sound());
  EXPECT_EQ(mixer.StartCount("buttonClick"), 1) << "switching sound on clicks";
  mixer.ClearProbe();
  TapUi("SettingsPanel", "Panel/SoundToggle");
  EXPECT_FALSE(GameManager::Sound());
  EXPECT_EQ(mixer.StartCount("buttonClick"), 0) << "switching it off is silent";

  int vibrations = engine->services().vibrations;
  TapUi("SettingsPanel", "Panel/VibrationToggle");
  EXPECT_FALSE(GameManager::Vibration());
  EXPECT_EQ(engine->services().vibrations, vibrations);
  TapUi("SettingsPanel", "Panel/VibrationToggle");
  EXPECT_TRUE(GameManager::Vibration());
  EXPECT_EQ(engine->services().vibrations, vibrations + 1);
  TapUi("SettingsPanel", "Panel/Close");
  EXPECT_FALSE(Active("SettingsPanel"));
}

TEST_F(GameFlow, ARewardCreditsEveryKnifeWaitingForAView) {
  Start(1);
  runtime->ads->settings().videoSeconds = 0.2;
  AutoPlayer bot(*engine);
  ASSERT_TRUE(bot.RunUntil([&] { return IsAdReady(); }, 3));
  // Marked by hand as if both were waiting for a view; one reward then serves both and clears
  // their flags, while 15, not marked here, stays at 0.
  Gamecountrewarded::pending[25] = true;
  Gamecountrewarded::pending[45] = true;
  AdController::instance->ShowRewardBasedVideo();
  ASSERT_TRUE(bot.RunUntil([&] { return Gamecountrewarded::counts[25] == 1; }, 3));
  EXPECT_EQ(Gamecountrewarded::counts[45], 1);
  EXPECT_FALSE(Gamecountrewarded::pending[25]);
  EXPECT_FALSE(Gamecountrewarded::pending[45]);
  EXPECT_EQ(Gamecountrewarded::counts[15], 0);
  EXPECT_EQ(Gamecountrewarded::CounterName(72), "count352");
  EXPECT_EQ(Gamecountrewarded::FlagName(30), "c220");
  EXPECT_EQ(Gamecountrewarded::FlagName(15), "");
}

TEST_F(GameFlow, FaderCarriesHomeToGameAndClears) {
  Start(0);
  Step(3);
  ASSERT_EQ(engine->activeSceneName(), "HomeScene");
  TapUi("HomeCanvas", "Play");
  eng::Node* image = engine->FindByName("ScreenFader")->FindChild("Image");
  EXPECT_TRUE(image->activeSelf()) << "the screen darkens";
  bool loaded = false;
  double start = now();
  // start is reset at the load, so the 2 s limit and the 0.37 s check apply first to the darkening
  // and then to the clearing. The loop ends once the scene is loaded and the image is hidden.
  while (now() - start < 2 && !(loaded && !image->activeSelf())) {
    Step();
    if (!loaded && engine->activeSceneName() == "GameScene") {
      loaded = true;
      EXPECT_NEAR(now() - start, 0.37, 3 * kFrame);
      start = now();
    }
  }
  ASSERT_TRUE(loaded);
  EXPECT_NEAR(now() - start, 0.37, 3 * kFrame) << "and clears after the load";
  EXPECT_EQ(Events().front(), "Click:btPlay");
  EXPECT_TRUE(runtime->analytics->initialized()) << "the home scene started analytics";
}

}  // namespace
