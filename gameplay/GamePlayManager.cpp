/*
 * Drives a run from stage to stage. startGame resets the score and stage, and setupGame puts up a
 * wheel and starts GenerateKnife, which supplies one knife at a time for OnFrame to throw. A
 * finished wheel calls NextLevel, which returns to setupGame after a short pause or a boss banner.
 * GameOver leads to the result popup or to a timed offer to continue, settled by the player, the
 * countdown or the video's events. totalSpawnKnife and isGameOver tie these paths together, so the
 * order in which they change matters.
 */
#include "gameplay/GamePlayManager.h"

#include "ads/AdController.h"
#include "analytics/AnalyticsLog.h"
#include "audio/SoundManager.h"
#include "gameplay/Circle.h"
#include "gameplay/Knife.h"
#include "gameplay/KnifeCounter.h"
#include "menus/GeneralFunction.h"
#include "menus/SettingUI.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/gfx/Sprite.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Ui.h"
#include "shop/KnifeShop.h"
#include "state/GameManager.h"
#include "ui/Timer.h"

eng::Ref<GamePlayManager> GamePlayManager::instance;
int GamePlayManager::lives = 5;

void GamePlayManager::OnCreate() {
  auto& t = engine().time();
  t.targetFrameRate = 60;
  t.vSyncCount = 0;
  if (!instance) instance = this;
}

void GamePlayManager::OnStart() {
  if (AdController* ads = AdController::instance.get()) ads->RequestBanner();
  startGame();
}

void GamePlayManager::OnEnable() {
  // AddEvents does not retry, so AdController::instance and its video must exist when this delay
  // ends. The Ref covers a manager destroyed in the meantime.
  Timer::Schedule(this, 0.1f, [self = eng::Ref<GamePlayManager>(this)] {
    if (GamePlayManager* gm = self.get()) gm->AddEvents();
  });
}

void GamePlayManager::OnDisable() {
  if (subscribedVideo_) {
    subscribedVideo_->OnAdRewarded.Remove(rewardedToken_);
    subscribedVideo_->OnAdClosed.Remove(closedToken_);
    // Clearing the pointer is what lets AddEvents subscribe again after the next enable.
    subscribedVideo_ = nullptr;
  }
}

bool GamePlayManager::CallMethod(std::string_view name) {
  // This string must match the one NextLevel passes to Invoke.
  if (name == "setupGame") {
    setupGame();
    return true;
  }
  return Behaviour::CallMethod(name);
}

void GamePlayManager::startGame() {
  GameManager::score(0);
  GameManager::Stage(1);
  GameManager::isGameOver = false;
  usedAdContinue = false;
  if (isDebug) GameManager::Stage(cLevel);
  setupGame();
}

void GamePlayManager::setupGame() {
  // The wheel comes first because the counter is sized from its totalKnife. The knife count must
  // be back at 0 before GenerateKnife compares it with that total.
  spawnCircle();
  if (KnifeCounter* kc = KnifeCounter::intance.get())
    kc->setUpCounter(currentCircle ? currentCircle->totalKnife : 0);
  totalSpawnKnife(0);
  std::string stage = std::to_string(GameManager::Stage());
  AnalyticsLog::ShowLog(Logs::StageStart, {stage});
  AnalyticsLog::ShowLog(Logs::StageStartProgression, {stage});
  StartRoutine(GenerateKnife());
}

void GamePlayManager::spawnCircle() {
  int s = GameManager::Stage();
  auto& rnd = engine().random();
  Circle* tmpl = nullptr;
  // Every fifth stage is a boss, drawn at random from BossTemplates.
  if (s % 5 == 0) {
    if (BossTemplates.empty()) {
      eng::Log::Error("no boss wheels in this scene");
      return;
    }
    const Bosses& boss = BossTemplates[rnd.Range(0, static_cast<int>(BossTemplates.size()))];
    tmpl = boss.BossTemplate;
    currentBossName = "Boss : " + boss.Bossname;
  } else {
    int last = static_cast<int>(circleTemplates.size()) - 1;
    // Up to stage 50 the list is indexed by stage, so stage 7 takes entry 6 and the order of
    // entries matters. Entries 4 and 9 are passed over, since stages 5 and 10 take a boss. Later
    // stages draw at random from entry 11 upwards.
    int index = s <= 50 ? s - 1 : rnd.Range(11, last);
    if (index < 0 || index >= static_cast<int>(circleTemplates.size())) {
      eng::Log::Error("no wheel template for stage " + std::to_string(s));
      return;
    }
    tmpl = circleTemplates[index];
  }
  Circle* wheel = engine().Instantiate(tmpl, circleSpawnPoint->position(), 0.0f, circleSpawnPoint);
  // Has to follow the assignment of currentBossName above, because the label prints it.
  if (s % 5 == 0) UpdateLable();
  eng::Node* n = wheel->node();
  // Measured at scale 1, so that width is the sprite's natural size; the 0.2 set afterwards is
  // just the start of the pop-in.
  n->SetLocalScale(1.0f);
  float W = GameManager::ScreenWidth();
  eng::Sprite* sprite = n->GetInChildren<eng::Sprite>(true);
  float width = sprite ? sprite->Bounds().Size().x : 1.0f;
  n->SetLocalScale(0.2f);
  // Scales the wheel to a fixed share of the screen width: with a width of 6, a share of 0.5 and a
  // sprite 2 wide, the target is 1.5. A zero width falls back to 1.
  float target = width > 0 ? W * circleWidthByScreen / width : 1.0f;
  engine().tweens().LocalScale(n, {target, target, target}, 0.3f).SetEase(eng::Ease::OutBounce);
  currentCircle = wheel;
}

eng::Routine GamePlayManager::GenerateKnife() {
  // Waits for the previous knife to leave the spawn point, as it does when Circle::OnKnifeHit
  // moves it to the wheel.
  co_await eng::WaitUntil([this] { return KnifeSpawnPoint->ChildCount() == 0; });
  Circle* circle = currentCircle.get();
  // Checked after the wait, not before, because the last hit or a game over may have come in the
  // meantime.
  if (!circle || totalSpawnKnife() >= circle->totalKnife || GameManager::isGameOver) co_return;
  totalSpawnKnife(totalSpawnKnife() + 1);
  Knife* tmpl =
      GameManager::selectedKnifeTemplate ? GameManager::selectedKnifeTemplate.get() : knifeTemplate;
  eng::Vec3 spawn = KnifeSpawnPoint->position();
  // Starts 2 units below the spawn point; the tween further down slides it to local height 0 in a
  // tenth of a second.
  Knife* knife =
      engine().Instantiate(tmpl, eng::Vec3{spawn.x, spawn.y - 2, spawn.z}, 0.0f, KnifeSpawnPoint);
  eng::Node* n = knife->node();
  n->SetLocalScale(1.0f);
  float H = GameManager::ScreenHeight();
  eng::Sprite* sprite = knife->sprite();
  float height = sprite ? sprite->Bounds().Size().y : 1.0f;
  float scale = height > 0 ? H * knifeHeightByScreen / height : 1.0f;
  n->SetLocalScale(scale);
  engine().tweens().LocalMoveY(n, 0.0f, 0.1f);
  n->SetName("Knife" + std::to_string(totalSpawnKnife()));
  currentKnife = knife;
}

void GamePlayManager::OnFrame() {
  Knife* knife = currentKnife.get();
  // A knife already in flight ignores further presses until GenerateKnife replaces currentKnife.
  if (!knife || !engine().input().pointerDown || knife->isFire) return;
  if (KnifeCounter* kc = KnifeCounter::intance.get()) kc->setHitedKnife(totalSpawnKnife());
  knife->ThrowKnife();
  // Started right after the throw, but it holds back until the spawn point is empty.
  StartRoutine(GenerateKnife());
}

void GamePlayManager::RestartGame() {
  if (SoundManager* sm = SoundManager::instance.get()) sm->PlaybtnSfx();
  engine().LoadScene(engine().activeSceneIndex());
  // lives is static and outlasts the scene, and startGame does not reset it, so it is refilled
  // here.
  lives = 5;
  for (eng::Node* live : {live1, live2, live3, live4, live5})
    if (live) live->SetActive(true);
}

void GamePlayManager::BackToHome() {
  if (SoundManager* sm = SoundManager::instance.get()) sm->PlaybtnSfx();
  if (GeneralFunction* gf = GeneralFunction::intance.get()) gf->LoadSceneByName("HomeScene");
}

void GamePlayManager::OpenShop() {
  if (SoundManager* sm = SoundManager::instance.get()) sm->PlaybtnSfx();
  AnalyticsLog::ShowLog(Logs::btShop, {});
  if (KnifeShop* shop = KnifeShop::intance.get())
    shop->showShop();
  else
    eng::Log::Info("no knife shop in this scene yet");
}

void GamePlayManager::SettingClick() {
  if (SoundManager* sm = SoundManager::instance.get()) sm->PlaybtnSfx();
  if (SettingUI* ui = SettingUI::intance.get()) ui->showUI();
}

// --- stage progression and boss fights ---

void GamePlayManager::NextLevel() {
  eng::Log::Info("Next Level");
  if (Circle* c = currentCircle.get()) c->destroyMeAndAllKnives();
  int s = GameManager::Stage();
  GameManager::Stage(s + 1);
  // Both flags come from the stage just finished. After stage 4 the opening banner runs, after 5
  // the closing one, and after 6 the next wheel follows in 0.3 s.
  bool wasBoss = s % 5 == 0;
  bool nextBoss = (s + 1) % 5 == 0;
  if (!wasBoss) {
    if (!nextBoss)
      Invoke("setupGame", 0.3);
    else
      StartRoutine(OnBossFightStart());
  } else {
    StartRoutine(OnBossFightEnd());
  }
}

// The sounds come as a pointer that must not be null and must stay valid until the routine has
// read it; the callers pass members of this object. An empty list means a banner without sound.
eng::Routine GamePlayManager::BossBanner(eng::Node* banner, const std::vector<ClipRef>* sounds) {
  if (banner) banner->SetActive(true);
  if (!sounds->empty()) {
    int index = engine().random().Range(0, static_cast<int>(sounds->size()) - 1);
    SoundManager::PlaySingleIfAny((*sounds)[index], 1.0f);
  }
  co_await eng::WaitSeconds(2.0);
  if (banner) banner->SetActive(false);
  // Both banners end here, so the next wheel appears once the banner is hidden. NextLevel must not
  // call setupGame itself on these paths.
  setupGame();
}

eng::Routine GamePlayManager::OnBossFightStart() {
  return BossBanner(bossFightStart, &bossFightStartSounds);
}

eng::Routine GamePlayManager::OnBossFightEnd() {
  return BossBanner(bossFightEnd, &bossFightEndSounds);
}

// --- game over and the continue offer ---

void GamePlayManager::GameOver() {
  GameManager::isGameOver = true;
  lives -= 1;
  // The results come up directly when the last life goes and no continue is possible, because one
  // was already used or no video is loaded. Otherwise the offer is shown.
  if (lives == 0 && (usedAdContinue || !IsAdAvailable())) {
    showGameOverPopup();
    return;
  }
  // The handle is kept so that OnShowAds and CancleAdsShow can stop the countdown.
  currentShowingAdsPopup = StartRoutine(showAdPopup());
  eng::Log::Info("workingggggggggggggggggggggggg");
  eng::Node* markers[] = {live1, live2, live3, live4, live5};
  if (lives >= 1 && lives <= 5) {
    // Markers go out from live1 upwards: with 3 lives left, live1 and live2 are hidden and live3
    // to live5 stay on.
    int hidden = 5 - lives;
    for (int i = 0; i < 5; ++i)
      if (markers[i]) markers[i]->SetActive(i >= hidden);
  }
}

eng::Routine GamePlayManager::showAdPopup() {
  if (adsShowView) adsShowView->SetActive(true);
  if (adSocreLbl) adSocreLbl->SetText(std::to_string(GameManager::score()));
  if (SoundManager* sm = SoundManager::instance.get()) sm->PlayTimerSound();
  // Kept in single precision on purpose: the hundredth step leaves a sliver above zero, so
  // the countdown runs 101 steps (about 10.1 s).
  float i = 1.0f;
  for (;;) {
    if (adTimerImage) adTimerImage->fillAmount = i;
    co_await eng::WaitSeconds(0.1);
    i = static_cast<float>(i - 0.01f);
    if (i > 0) continue;
    // Running out of time takes the same path as declining the offer.
    CancleAdsShow();
    if (SoundManager* sm = SoundManager::instance.get()) sm->StopTimerSound();
    co_return;
  }
}

void GamePlayManager::OnShowAds() {
  // Cleared before the video starts, because the closed handler reads it to tell a watched video
  // from an abandoned one.
  doneWatchingAd = false;
  if (SoundManager* sm = SoundManager::instance.get()) {
    sm->StopTimerSound();
    sm->PlaybtnSfx();
  }
  // Both video handlers ignore events unless this is set.
  usedAdContinue = true;
  // Without this the countdown would go on behind the video and end in the game over popup.
  StopRoutine(currentShowingAdsPopup);
  if (AdController* ads = AdController::instance.get()) ads->ShowRewardBasedVideo();
}

void GamePlayManager::CancleAdsShow() {
  if (SoundManager* sm = SoundManager::instance.get()) {
    sm->StopTimerSound();
    sm->PlaybtnSfx();
  }
  StopRoutine(currentShowingAdsPopup);
  if (adsShowView) adsShowView->SetActive(false);
  showGameOverPopup();
}

void GamePlayManager::showGameOverPopup() {
  if (gameOverView) gameOverView->SetActive(true);
  if (gameOverSocreLbl) gameOverSocreLbl->SetText(std::to_string(GameManager::score()));
  if (gameOverStageLbl) gameOverStageLbl->SetText("Stage " + std::to_string(GameManager::Stage()));
  // Equalling the old record counts as a new best: 12 against 12 shows the badge.
  bool best = GameManager::score() >= GameManager::HighScore();
  if (best) GameManager::HighScore(GameManager::score());
  if (newBestScore) newBestScore->SetActive(best);
}

void GamePlayManager::AdShowSucessfully() {
  if (adsShowView) adsShowView->SetActive(false);
  // Gives the failed knife back. If the fourth was lost, the count drops to 3 and GenerateKnife
  // raises it to 4 again.
  totalSpawnKnife(totalSpawnKnife() - 1);
  // Must be cleared before GenerateKnife runs, which supplies nothing while the game is over.
  GameManager::isGameOver = false;
  Circle* circle = currentCircle.get();
  eng::Log::Info(std::to_string(circle ? circle->hitedKnife.size() : 0));
  eng::Log::Info(std::to_string(totalSpawnKnife()));
  if (KnifeCounter* kc = KnifeCounter::intance.get()) kc->setHitedKnife(totalSpawnKnife());
  // Skipped when a knife is already waiting at the spawn point, so there are never two.
  if (KnifeSpawnPoint->ChildCount() == 0) StartRoutine(GenerateKnife());
}

void GamePlayManager::HandleRewardBasedVideoRewarded(eng::RewardBasedVideoAd*, eng::AdReward) {
  if (!usedAdContinue) return;
  // Set first, so that the close event does not end the run that was just continued.
  doneWatchingAd = true;
  AdShowSucessfully();
}

void GamePlayManager::HandleRewardBasedVideoClosed(eng::RewardBasedVideoAd*) {
  if (usedAdContinue && !doneWatchingAd) {
    if (adsShowView) adsShowView->SetActive(false);
    // Closed without a reward, so the run ends. With the flag down, a reward arriving later is
    // ignored.
    usedAdContinue = false;
    showGameOverPopup();
  }
}

bool GamePlayManager::IsAdAvailable() {
  AdController* ads = AdController::instance.get();
  // Ordered so that each pointer is tested before it is followed.
  return ads && ads->rewardBasedVideo && ads->rewardBasedVideo->IsLoaded();
}

void GamePlayManager::AddEvents() {
  AdController* ads = AdController::instance.get();
  // A manager that is already subscribed stops here, so repeated calls do not double the handlers.
  if (!ads || !ads->rewardBasedVideo || subscribedVideo_) return;
  subscribedVideo_ = ads->rewardBasedVideo;
  eng::Ref<GamePlayManager> self(this);
  rewardedToken_ =
      subscribedVideo_->OnAdRewarded.Add([self](eng::RewardBasedVideoAd* s, eng::AdReward r) {
        if (GamePlayManager* gm = self.get()) gm->HandleRewardBasedVideoRewarded(s, r);
      });
  closedToken_ = subscribedVideo_->OnAdClosed.Add([self](eng::RewardBasedVideoAd* s) {
    if (GamePlayManager* gm = self.get()) gm->HandleRewardBasedVideoClosed(s);
  });
}

// --- HUD ---

void GamePlayManager::UpdateLable() {
  if (lblScore) lblScore->SetText(std::to_string(GameManager::score()));
  int s = GameManager::Stage();
  int n = static_cast<int>(stageIcons.size());
  if (s % 5 != 0) {
    if (lblStage) lblStage->SetText("STAGE " + std::to_string(s));
    for (int i = 0; i < n; ++i) {
      stageIcons[i]->node()->SetActive(true);
      // Lights the icons up to the place within the group: with five icons, stage 7 gives 7 % 5 =
      // 2 and lights the first two. With no icons the loop is skipped, so there is no division by
      // zero.
      stageIcons[i]->color = i < (s % n) ? stageIconActiveColor : stageIconNormalColor;
    }
    if (lblStage) lblStage->color = stageIconNormalColor;
  } else {
    // Leaves just the last icon, which stands for the boss.
    for (int i = 0; i < n - 1; ++i) stageIcons[i]->node()->SetActive(false);
    if (n > 0) stageIcons[n - 1]->color = stageIconActiveColor;
    if (lblStage) {
      lblStage->color = stageIconActiveColor;
      lblStage->SetText(currentBossName);
    }
  }
  struct Scenery {
    int stage;
    eng::Node* decoration;
  };
  // Each row names the stage at which its decoration takes over. A call at stage 26 shows onesport
  // and hides the others; a call at 28 matches no row and leaves the scenery as it was.
  const Scenery table[] = {{1, firststage}, {26, onesport},   {31, twosport},   {36, threesport},
                           {51, onealien},  {56, twoalien},   {61, threealien}, {71, fouralien},
                           {76, onefood},   {81, secondfood}, {91, thirdfood}};
  for (const Scenery& row : table) {
    if (row.stage != s) continue;
    for (const Scenery& other : table)
      if (other.decoration) other.decoration->SetActive(other.stage == s);
    break;
  }
}
