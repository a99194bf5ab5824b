#pragma once
// Our own advertising service. It behaves like a real network: loading takes time and can
// fail (fill rate, or a forced "no fill"), a shown rewarded video plays as a full-screen
// overlay with a countdown and a close button, and a banner is a strip at the bottom edge.
// Everything is driven by engine frames, so events arrive on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/services/Ads.h"

namespace eng {

struct LocalAdSettings {
  double loadSeconds = 0.8;   // time a load takes
  double fillRate = 1.0;      // chance a load succeeds
  bool forceNoFill = false;   // every load fails (tests, offline demo)
  double videoSeconds = 5.0;  // length of the rewarded "video"
  double rewardAmount = 1.0;
  std::string rewardType = "continue";
};

// Shows the rewarded video. The service calls Present when a video starts; the presenter
// calls back Finished (watched to the end) and Closed (the player closed it).
class RewardedPresenter {
 public:
  virtual ~RewardedPresenter() = default;
  struct Callbacks {
    std::function<void()> finished;
    std::function<void()> closed;
  };
  virtual void Present(double seconds, Callbacks callbacks) = 0;
};

// Shows and hides the banner strip.
class BannerPresenter {
 public:
  virtual ~BannerPresenter() = default;
  virtual void SetBannerVisible(bool visible) = 0;
};

class LocalAdService : public AdService, public EngineSystem {
 public:
  LocalAdService(Engine& engine, LocalAdSettings settings = {});
  ~LocalAdService() override;

  void Initialize(const std::string& appId) override;
  RewardBasedVideoAd& RewardedVideo() override;
  std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                           AdPosition position) override;

  void LateFrame() override;

  LocalAdSettings& settings() { return settings_; }
  void SetRewardedPresenter(std::shared_ptr<RewardedPresenter> p) {
    rewardedPresenter_ = std::move(p);
  }
  void SetBannerPresenter(std::shared_ptr<BannerPresenter> p) { bannerPresenter_ = std::move(p); }

  // What the presenter reports (tests may call these directly).
  void VideoFinished();
  void VideoClosed();

  bool initialized() const { return !appId_.empty(); }
  const std::string& appId() const { return appId_; }
  int loadRequests() const { return loadRequests_; }
  bool videoShowing() const;
  bool bannerVisible() const;
  const std::string& lastRewardedUnit() const { return lastRewardedUnit_; }
  const std::string& lastBannerUnit() const { return lastBannerUnit_; }
  const AdRequest& lastRequest() const { return lastRequest_; }

  // Queued to run at the end of the frame (main thread).
  void Post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }
  double Now() const { return engine_.time().time; }
  bool DrawFill();

 private:
  friend class LocalRewardedVideo;
  friend class LocalBanner;
  class LocalRewardedVideo;
  class LocalBanner;
  Engine& engine_;
  LocalAdSettings settings_;
  std::string appId_;
  std::unique_ptr<LocalRewardedVideo> video_;
  std::vector<std::weak_ptr<LocalBanner>> banners_;
  std::shared_ptr<RewardedPresenter> rewardedPresenter_;
  std::shared_ptr<BannerPresenter> bannerPresenter_;
  std::vector<std::function<void()>> posted_;
  int loadRequests_ = 0;
  std::string lastRewardedUnit_, lastBannerUnit_;
  AdRequest lastRequest_;
  Random fill_{0xad5eedULL};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace eng
