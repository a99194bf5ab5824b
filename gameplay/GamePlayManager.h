#pragma once
// The game scene's controller: starts a run, builds each stage, feeds knives to the throwing
// position, turns taps into throws, moves between stages and boss fights, and handles the
// game over with its continue offer. Also refreshes the HUD.
#include <string>
#include <vector>

#include "audio/Clip.h"
#include "gameplay/Bosses.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"
#include "platform/services/Ads.h"

class Circle;
class Knife;
namespace eng {
class UiText;
class UiImage;
}  // namespace eng

class GamePlayManager : public eng::Cloneable<GamePlayManager, eng::Behaviour> {
 public:
  static eng::Ref<GamePlayManager> instance;
  static int lives;

  eng::Node* live1 = nullptr;
  eng::Node* live2 = nullptr;
  eng::Node* live3 = nullptr;
  eng::Node* live4 = nullptr;
  eng::Node* live5 = nullptr;
  eng::Node* firststage = nullptr;
  eng::Node* onesport = nullptr;
  eng::Node* twosport = nullptr;
  eng::Node* threesport = nullptr;
  eng::Node* onealien = nullptr;
  eng::Node* twoalien = nullptr;
  eng::Node* threealien = nullptr;
  eng::Node* fouralien = nullptr;
  eng::Node* onefood = nullptr;
  eng::Node* secondfood = nullptr;
  eng::Node* thirdfood = nullptr;
  std::vector<Circle*> circleTemplates;
  std::vector<Bosses> BossTemplates;
  eng::Node* circleSpawnPoint = nullptr;
  float circleWidthByScreen = 0.5f;
  Knife* knifeTemplate = nullptr;
  eng::Node* KnifeSpawnPoint = nullptr;
  float knifeHeightByScreen = 0.1f;
  eng::Node* AppleTemplate = nullptr;
  eng::UiText* lblScore = nullptr;
  eng::UiText* lblStage = nullptr;
  std::vector<eng::UiImage*> stageIcons;
  eng::Color stageIconActiveColor;
  eng::Color stageIconNormalColor;
  eng::Node* bossFightStart = nullptr;
  eng::Node* bossFightEnd = nullptr;
  std::vector<ClipRef> bossFightStartSounds;
  std::vector<ClipRef> bossFightEndSounds;
  eng::Node* adsShowView = nullptr;
  eng::UiImage* adTimerImage = nullptr;
  eng::UiText* adSocreLbl = nullptr;
  eng::Node* gameOverView = nullptr;
  eng::UiText* gameOverSocreLbl = nullptr;
  eng::UiText* gameOverStageLbl = nullptr;
  eng::Node* newBestScore = nullptr;
  int cLevel = 0;
  bool isDebug = false;
  std::string currentBossName;
  eng::Ref<Circle> currentCircle;
  eng::Ref<Knife> currentKnife;
  bool usedAdContinue = false;
  bool doneWatchingAd = false;
  eng::RoutineHandle currentShowingAdsPopup;

  int totalSpawnKnife() const { return _totalSpawnKnife; }
  void totalSpawnKnife(int value) { _totalSpawnKnife = value; }

  void OnCreate() override;
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  bool CallMethod(std::string_view name) override;

  void startGame();
  void setupGame();
  void spawnCircle();
  eng::Routine GenerateKnife();
  void RestartGame();
  void BackToHome();
  void OpenShop();
  void SettingClick();

  // Stage progression and boss fights.
  void NextLevel();
  eng::Routine OnBossFightStart();
  eng::Routine OnBossFightEnd();

  // Game over and the continue offer.
  void GameOver();
  eng::Routine showAdPopup();
  void OnShowAds();
  void CancleAdsShow();
  void showGameOverPopup();
  void AdShowSucessfully();
  void HandleRewardBasedVideoRewarded(eng::RewardBasedVideoAd* sender, eng::AdReward reward);
  void HandleRewardBasedVideoClosed(eng::RewardBasedVideoAd* sender);
  bool IsAdAvailable();
  void AddEvents();

  // HUD.
  void UpdateLable();

 private:
  eng::Routine BossBanner(eng::Node* banner, const std::vector<ClipRef>* sounds);
  int _totalSpawnKnife = 0;
  int rewardedToken_ = 0;
  int closedToken_ = 0;
  eng::RewardBasedVideoAd* subscribedVideo_ = nullptr;
};
