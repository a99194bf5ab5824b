/*
 * Connects the game to the current ad service. Start-up passes the application identifier to the
 * service, then takes its rewarded video, hooks handlers to it and asks for a first load; each
 * close asks for the next one, and the reward event moves the shop's watched-ad counters. The
 * banner takes a separate path that begins with a call to RequestBanner. Both paths do nothing
 * when there is no service, and both read their unit identifiers at the moment of the request.
 */
#include "ads/AdController.h"

#include "ads/GameConfig.h"
#include "platform/engine/Log.h"
#include "shop/Gamecountrewarded.h"

eng::Ref<AdController> AdController::instance;

namespace {
// The live GameConfig wins over AdSettings. The lookup is repeated on each call, so a config
// created after this controller still counts for the next request.
AdUnitConfig Units() {
  if (GameConfig* c = GameConfig::instance.get()) return c->adUnits;
  return AdSettings::Current().adUnits;
}
std::string AppId() {
  if (GameConfig* c = GameConfig::instance.get()) return c->applicationId;
  return AdSettings::Current().applicationId;
}
// std::to_string writes six decimals, so the zeros go first and then a bare point: 25 becomes
// "25.000000", "25." and "25", while 2.5 becomes "2.5". The point stops the trimming, which keeps
// the zeros of 100.
std::string FormatAmount(double amount) {
  std::string s = std::to_string(amount);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}
}  // namespace

void AdController::OnCreate() {
  // The newest controller takes over the shared handle, with no check for an earlier one.
  instance = this;
  if (eng::AdService* s = eng::CurrentAdService()) s->Initialize(AppId());
}

void AdController::OnStart() {
  InitRewardedVideo();
  RequestRewardBasedVideo();
}

void AdController::InitRewardedVideo() {
  eng::AdService* s = eng::CurrentAdService();
  // A set pointer means the handlers are already attached. Adding them again would run each one
  // twice per event and so advance the reward counters twice for one video.
  if (!s || rewardBasedVideo) return;
  rewardBasedVideo = &s->RewardedVideo();
  eng::Ref<AdController> self(this);
  auto& v = *rewardBasedVideo;
  // Handlers hold a weak handle: the video object outlives any controller.
  v.OnAdLoaded.Add([self](auto* a) {
    if (self) self->HandleRewardBasedVideoLoaded(a);
  });
  v.OnAdFailedToLoad.Add([self](auto* a, std::string m) {
    if (self) self->HandleRewardBasedVideoFailedToLoad(a, m);
  });
  v.OnAdOpening.Add([self](auto* a) {
    if (self) self->HandleRewardBasedVideoOpened(a);
  });
  v.OnAdStarted.Add([self](auto* a) {
    if (self) self->HandleRewardBasedVideoStarted(a);
  });
  v.OnAdRewarded.Add([self](auto* a, eng::AdReward r) {
    if (self) self->HandleRewardBasedVideoRewarded(a, r);
  });
  v.OnAdClosed.Add([self](auto* a) {
    if (self) self->HandleRewardBasedVideoClosed(a);
  });
  v.OnAdLeavingApplication.Add([self](auto* a) {
    if (self) self->HandleRewardBasedVideoLeftApplication(a);
  });
}

eng::AdRequest AdController::CreateAdRequest() {
  return eng::AdRequest::Builder()
      .AddKeyword("game")
      .TagForChildDirectedTreatment(false)
      .AddExtra("color_bg", "9B30FF")
      .Build();
}

void AdController::RequestRewardBasedVideo() {
  // The pointer is set by InitRewardedVideo, so that must run first; without a service it stays
  // null and nothing is requested.
  if (!rewardBasedVideo) return;
  std::string unit = Units().RewardedUnit();
  rewardBasedVideo->LoadAd(CreateAdRequest(), unit);
  eng::Log::Info("Rewarded ID: " + unit);
}

void AdController::RequestBanner() {
  eng::AdService* s = eng::CurrentAdService();
  if (!s) return;
  // Assigning gives up this controller's share of an earlier banner.
  bannerView =
      s->CreateBanner(Units().BannerUnit(), eng::AdSize::SmartBanner, eng::AdPosition::Bottom);
  eng::Ref<AdController> self(this);
  auto& b = *bannerView;
  b.OnAdLoaded.Add([self](auto* v) {
    if (self) self->HandleAdLoaded(v);
  });
  b.OnAdFailedToLoad.Add([self](auto* v, std::string m) {
    if (self) self->HandleAdFailedToLoad(v, m);
  });
  b.OnAdOpening.Add([self](auto* v) {
    if (self) self->HandleAdOpened(v);
  });
  b.OnAdClosed.Add([self](auto* v) {
    if (self) self->HandleAdClosed(v);
  });
  b.OnAdLeavingApplication.Add([self](auto* v) {
    if (self) self->HandleAdLeftApplication(v);
  });
  // Loading comes after the handlers are added, so that a result reported from within the call
  // would reach them too.
  b.LoadAd(CreateAdRequest());
}

void AdController::HideBanner() {
  if (!bannerView) return;
  bannerView->Hide();
  eng::Log::Info("hidden");
}

void AdController::ShowRewardBasedVideo() {
  // A request that comes too early is logged and not remembered: the video does not open by itself
  // once loaded, and the caller has to ask again.
  if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) {
    rewardBasedVideo->Show();
  } else {
    eng::Log::Info("Reward based video ad is not ready yet");
  }
}

void AdController::HandleAdLoaded(eng::BannerView*) {
  eng::Log::Info("HandleAdLoaded event received.");
}
void AdController::HandleAdFailedToLoad(eng::BannerView*, const std::string& message) {
  eng::Log::Info("HandleFailedToReceiveAd event received with message: " + message);
}
void AdController::HandleAdOpened(eng::BannerView*) {
  eng::Log::Info("HandleAdOpened event received");
}
void AdController::HandleAdClosed(eng::BannerView*) {
  eng::Log::Info("HandleAdClosed event received");
}
void AdController::HandleAdLeftApplication(eng::BannerView*) {
  eng::Log::Info("HandleAdLeftApplication event received");
}
void AdController::HandleRewardBasedVideoLoaded(eng::RewardBasedVideoAd*) {
  eng::Log::Info("HandleRewardBasedVideoLoaded event received");
}
// Logs the reason without asking for another load; a new attempt needs a call to
// RequestRewardBasedVideo.
void AdController::HandleRewardBasedVideoFailedToLoad(eng::RewardBasedVideoAd*,
                                                      const std::string& message) {
  eng::Log::Info("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
}
void AdController::HandleRewardBasedVideoOpened(eng::RewardBasedVideoAd*) {
  eng::Log::Info("HandleRewardBasedVideoOpened event received");
}
void AdController::HandleRewardBasedVideoStarted(eng::RewardBasedVideoAd*) {
  eng::Log::Info("HandleRewardBasedVideoStarted event received");
}
void AdController::HandleRewardBasedVideoRewarded(eng::RewardBasedVideoAd*, eng::AdReward reward) {
  // The counters move on the reward event and not on closing, so a video closed without a reward
  // credits nothing.
  Gamecountrewarded::AdvanceWatchedAdCounters();
  eng::Log::Info("HandleRewardBasedVideoRewarded event received for " +
                 FormatAmount(reward.Amount) + " " + reward.Type);
}
void AdController::HandleRewardBasedVideoClosed(eng::RewardBasedVideoAd*) {
  // A shown video is used up, so the next one is requested as soon as this one closes.
  RequestRewardBasedVideo();
  eng::Log::Info("HandleRewardBasedVideoClosed event received");
}
void AdController::HandleRewardBasedVideoLeftApplication(eng::RewardBasedVideoAd*) {
  eng::Log::Info("HandleRewardBasedVideoLeftApplication event received");
}
