#pragma once
// The advertising service as the game sees it: initialisation, banner views, one rewarded
// video object, and a request builder. Events reach the game on the main thread.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/Event.h"

namespace eng {

struct AdRequest {
  std::vector<std::string> keywords;
  bool childDirected = false;
  std::map<std::string, std::string> extras;

  class Builder;
};

class AdRequest::Builder {
 public:
  Builder& AddKeyword(std::string k) {
    r_.keywords.push_back(std::move(k));
    return *this;
  }
  Builder& TagForChildDirectedTreatment(bool v) {
    r_.childDirected = v;
    return *this;
  }
  Builder& AddExtra(std::string k, std::string v) {
    r_.extras[std::move(k)] = std::move(v);
    return *this;
  }
  AdRequest Build() const { return r_; }

 private:
  AdRequest r_;
};

struct AdReward {
  double Amount = 0;
  std::string Type;
};

enum class AdSize { SmartBanner };
enum class AdPosition { Bottom, Top };

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Hide() = 0;
  virtual void Show() = 0;
  virtual bool visible() const = 0;
  Event<BannerView*> OnAdLoaded;
  Event<BannerView*, std::string> OnAdFailedToLoad;
  Event<BannerView*> OnAdOpening;
  Event<BannerView*> OnAdClosed;
  Event<BannerView*> OnAdLeavingApplication;
};

class RewardBasedVideoAd {
 public:
  virtual ~RewardBasedVideoAd() = default;
  virtual void LoadAd(const AdRequest& request, const std::string& unitId) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  Event<RewardBasedVideoAd*> OnAdLoaded;
  Event<RewardBasedVideoAd*, std::string> OnAdFailedToLoad;
  Event<RewardBasedVideoAd*> OnAdOpening;
  Event<RewardBasedVideoAd*> OnAdStarted;
  Event<RewardBasedVideoAd*, AdReward> OnAdRewarded;
  Event<RewardBasedVideoAd*> OnAdClosed;
  Event<RewardBasedVideoAd*> OnAdLeavingApplication;
};

class AdService {
 public:
  virtual ~AdService() = default;
  virtual void Initialize(const std::string& appId) = 0;
  virtual RewardBasedVideoAd& RewardedVideo() = 0;  // one for the whole application
  virtual std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                                   AdPosition position) = 0;
};

// The service in use (set by the app at start-up; tests install their own).
AdService* CurrentAdService();
void SetAdService(std::shared_ptr<AdService> service);

}  // namespace eng
