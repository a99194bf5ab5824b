/*
 * Simulates ad loading and playback on the engine's clock. Load calls only note when the result is
 * due; LateFrame runs the queued callbacks first, then ticks the video and the banners, which draw
 * a fill and raise their events. The video moves from Loading to Loaded or Failed, from Loaded to
 * Showing, and back to Idle once it is reported closed. Banners are held weakly, so the caller
 * owns them.
 */
#include "platform/services/LocalAds.h"

#include "platform/engine/Log.h"

namespace eng {

class LocalAdService::LocalRewardedVideo : public RewardBasedVideoAd {
 public:
  explicit LocalRewardedVideo(LocalAdService& s) : s_(s) {}
  enum class State { Idle, Loading, Loaded, Failed, Showing };

  void LoadAd(const AdRequest& request, const std::string& unitId) override {
    // Recorded even while a video plays, although the load itself is then ignored and the playback
    // left alone.
    ++s_.loadRequests_;
    s_.lastRewardedUnit_ = unitId;
    s_.lastRequest_ = request;
    if (state_ == State::Showing) return;
    state_ = State::Loading;
    readyAt_ = s_.Now() + s_.settings_.loadSeconds;
  }
  bool IsLoaded() const override { return state_ == State::Loaded; }
  void Show() override {
    if (state_ != State::Loaded) {
      Log::Warn("local ads: Show() without a loaded video");
      return;
    }
    state_ = State::Showing;
    rewarded_ = false;
    // Queued, so the opening events reach the game in LateFrame, after Show() has returned; state_
    // is already Showing, so a second Show() is refused.
    s_.Post([this] {
      OnAdOpening.Invoke(this);
      OnAdStarted.Invoke(this);
      if (auto p = s_.rewardedPresenter_) {
        p->Present(s_.settings_.videoSeconds,
                   {[this] { s_.VideoFinished(); }, [this] { s_.VideoClosed(); }});
      }
    });
  }
  void Tick() {
    // The tiny tolerance absorbs rounding in the clock: a load of 0.8 s asked for at 10.0 is due
    // at 10.8.
    if (state_ == State::Loading && s_.Now() + 1e-9 >= readyAt_) {
      if (s_.DrawFill()) {
        state_ = State::Loaded;
        OnAdLoaded.Invoke(this);
      } else {
        state_ = State::Failed;
        OnAdFailedToLoad.Invoke(this, "No fill");
      }
    }
  }
  void Finished() {
    // One reward per showing, and none once the video is closed.
    if (state_ != State::Showing || rewarded_) return;
    rewarded_ = true;
    OnAdRewarded.Invoke(this, AdReward{s_.settings_.rewardAmount, s_.settings_.rewardType});
  }
  void Closed() {
    if (state_ != State::Showing) return;
    // Idle before the event, so a handler can call LoadAd at once; while Showing the load would be
    // ignored.
    state_ = State::Idle;
    OnAdClosed.Invoke(this);
  }
  bool showing() const { return state_ == State::Showing; }

 private:
  LocalAdService& s_;
  State state_ = State::Idle;
  double readyAt_ = 0;
  bool rewarded_ = false;
};

class LocalAdService::LocalBanner : public BannerView {
 public:
  LocalBanner(LocalAdService& s, std::string unit)
      : s_(s), serviceAlive_(s.alive_), unit_(std::move(unit)) {}
  // A banner may outlive the service (the game holds the newest one until it shuts down).
  ~LocalBanner() override {
    // The token is tested first because s_ may refer to a destroyed service.
    if (!serviceAlive_.expired() && visible_ && s_.bannerPresenter_)
      s_.bannerPresenter_->SetBannerVisible(false);
  }
  void LoadAd(const AdRequest&) override {
    loading_ = true;
    readyAt_ = s_.Now() + s_.settings_.loadSeconds;
  }
  void Hide() override { SetVisible(false); }
  // Without a successful load this keeps the banner hidden.
  void Show() override { SetVisible(loaded_); }
  bool visible() const override { return visible_; }
  void Tick() {
    if (!loading_ || s_.Now() + 1e-9 < readyAt_) return;
    loading_ = false;
    if (s_.DrawFill()) {
      loaded_ = true;
      // Only the newest banner shows: one strip at the bottom edge at most.
      for (auto& w : s_.banners_)
        if (auto b = w.lock(); b && b.get() != this) b->SetVisible(false);
      SetVisible(true);
      OnAdLoaded.Invoke(this);
    } else {
      OnAdFailedToLoad.Invoke(this, "No fill");
    }
  }
  void SetVisible(bool v) {
    visible_ = v;
    // The presenter is told whether any banner is visible, so hiding one keeps the strip while
    // another still shows.
    if (s_.bannerPresenter_) s_.bannerPresenter_->SetBannerVisible(s_.bannerVisible());
  }

 private:
  LocalAdService& s_;
  std::weak_ptr<bool> serviceAlive_;
  std::string unit_;
  bool loading_ = false, loaded_ = false, visible_ = false;
  double readyAt_ = 0;
};

LocalAdService::LocalAdService(Engine& engine, LocalAdSettings settings)
    : engine_(engine),
      settings_(std::move(settings)),
      video_(std::make_unique<LocalRewardedVideo>(*this)) {
  engine_.AddSystem(this);
}

LocalAdService::~LocalAdService() {
  engine_.RemoveSystem(this);
  bannerPresenter_.reset();
}

void LocalAdService::Initialize(const std::string& appId) {
  appId_ = appId;
  Log::Info("local ads: initialised for " + appId);
}

RewardBasedVideoAd& LocalAdService::RewardedVideo() { return *video_; }

std::shared_ptr<BannerView> LocalAdService::CreateBanner(const std::string& unitId, AdSize,
                                                         AdPosition) {
  lastBannerUnit_ = unitId;
  auto b = std::make_shared<LocalBanner>(*this, unitId);
  std::erase_if(banners_, [](auto& w) { return w.expired(); });
  banners_.push_back(b);
  return b;
}

bool LocalAdService::DrawFill() {
  if (settings_.forceNoFill) return false;
  // The second test makes a rate of 1.0 succeed whatever number is drawn.
  return fill_.Value() < settings_.fillRate || settings_.fillRate >= 1.0;
}

void LocalAdService::LateFrame() {
  std::vector<std::function<void()>> posted;
  // Swapped out first: a callback that posts another adds it to the next frame instead of growing
  // the list being walked.
  posted.swap(posted_);
  for (auto& fn : posted) fn();
  video_->Tick();
  for (auto& w : banners_)
    if (auto b = w.lock()) b->Tick();
}

void LocalAdService::VideoFinished() {
  Post([this] { video_->Finished(); });
}
void LocalAdService::VideoClosed() {
  Post([this] { video_->Closed(); });
}

bool LocalAdService::videoShowing() const { return video_->showing(); }

bool LocalAdService::bannerVisible() const {
  for (auto& w : banners_)
    if (auto b = w.lock(); b && b->visible()) return true;
  return false;
}

}  // namespace eng
