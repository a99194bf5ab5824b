#pragma once
// The game's one adapter to the advertising service: the bottom banner and the rewarded video
// (loaded ahead, shown on request, reloaded after it closes; a reward credits the shop's
// knives waiting for a watched video).
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/services/Ads.h"

class AdController : public eng::Cloneable<AdController, eng::Behaviour> {
 public:
  static eng::Ref<AdController> instance;
  std::shared_ptr<eng::BannerView> bannerView;
  eng::RewardBasedVideoAd* rewardBasedVideo = nullptr;

  void OnCreate() override;
  void OnStart() override;

  void InitRewardedVideo();
  void RequestRewardBasedVideo();
  void RequestBanner();
  eng::AdRequest CreateAdRequest();
  void HideBanner();
  void ShowRewardBasedVideo();

  void HandleAdLoaded(eng::BannerView* sender);
  void HandleAdFailedToLoad(eng::BannerView* sender, const std::string& message);
  void HandleAdOpened(eng::BannerView* sender);
  void HandleAdClosed(eng::BannerView* sender);
  void HandleAdLeftApplication(eng::BannerView* sender);
  void HandleRewardBasedVideoLoaded(eng::RewardBasedVideoAd* sender);
  void HandleRewardBasedVideoFailedToLoad(eng::RewardBasedVideoAd* sender,
                                          const std::string& message);
  void HandleRewardBasedVideoOpened(eng::RewardBasedVideoAd* sender);
  void HandleRewardBasedVideoStarted(eng::RewardBasedVideoAd* sender);
  void HandleRewardBasedVideoRewarded(eng::RewardBasedVideoAd* sender, eng::AdReward reward);
  void HandleRewardBasedVideoClosed(eng::RewardBasedVideoAd* sender);
  void HandleRewardBasedVideoLeftApplication(eng::RewardBasedVideoAd* sender);
};
