/*
 * Draws the ads of the local ad service. Creation builds a banner strip and a video screen, both
 * hidden, then registers two adapters through which the service drives them. Present starts a
 * video, OnFrame works out the countdown and bar from the engine clock and reports the finish, and
 * the close button reports the closing. Under another kind of service the screens are still built,
 * but no adapter is registered.
 */
#include "ads/AdOverlay.h"

#include <cmath>

#include "content/scenes/Assets.h"
#include "content/scenes/UiKit.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace {
// The handle is tested at each call, so the service may keep the adapter longer than the overlay
// exists. Present then returns without running a callback.
class RewardedAdapter : public eng::RewardedPresenter {
 public:
  explicit RewardedAdapter(AdOverlay* o) : overlay_(o) {}
  void Present(double seconds, Callbacks cb) override {
    if (AdOverlay* o = overlay_.get()) o->Present(seconds, std::move(cb));
  }
  eng::Ref<AdOverlay> overlay_;
};
class BannerAdapter : public eng::BannerPresenter {
 public:
  explicit BannerAdapter(AdOverlay* o) : overlay_(o) {}
  void SetBannerVisible(bool v) override {
    if (AdOverlay* o = overlay_.get()) o->SetBannerVisible(v);
  }
  eng::Ref<AdOverlay> overlay_;
};
}  // namespace

void AdOverlay::OnCreate() {
  Build();
  // The cast gives null both for no service and for a service of another kind.
  if (auto* local = dynamic_cast<eng::LocalAdService*>(eng::CurrentAdService())) {
    rewardedAdapter_ = std::make_shared<RewardedAdapter>(this);
    bannerAdapter_ = std::make_shared<BannerAdapter>(this);
    local->SetRewardedPresenter(rewardedAdapter_);
    local->SetBannerPresenter(bannerAdapter_);
  }
}

void AdOverlay::Build() {
  auto& e = engine();
  // Without built assets the pictures are left out and spinner_ stays null, which is why OnFrame
  // tests it; texts and coloured boxes are still made.
  const GameAssets* a = AssetsBuilt() ? &Assets() : nullptr;
  eng::Node* canvas = kit::Canvas(e, "AdCanvas", 90, node());

  banner_ = kit::Box(e, "Banner", canvas, {0.5f, 0}, {0, 75}, {1080, 150});
  auto* strip = banner_->Add<eng::UiImage>();
  strip->color = {0.10f, 0.08f, 0.14f, 0.96f};
  if (a) kit::Image(e, "Logo", banner_, {0, 0.5f}, {90, 0}, {110, 110}, a->logoWheel);
  kit::Label(e, "Text", banner_, {0.5f, 0.5f}, {40, 18}, {760, 60},
             "Whirlwood: more wheels, more knives!", 40, kit::palette::kGold, 3);
  kit::Label(e, "Sub", banner_, {0.5f, 0.5f}, {40, -32}, {760, 40}, "advertisement", 28,
             {1, 1, 1, 0.6f}, 0);
  banner_->SetActive(false);

  video_ = kit::FullScreen(e, "RewardedVideo", canvas);
  auto* black = video_->Add<eng::UiImage>();
  black->color = {0.02f, 0.02f, 0.05f, 1};
  black->raycastTarget = true;
  if (a) {
    auto* spin = kit::Image(e, "Wheel", video_, {0.5f, 0.5f}, {0, 220}, {520, 520}, a->logoWheel);
    spinner_ = spin->node();
    kit::Image(e, "Knife", video_, {0.5f, 0.5f}, {0, -180}, {90, 380}, a->knifeSprite);
  }
  kit::Label(e, "Title", video_, {0.5f, 1}, {0, -260}, {1000, 110}, "WHIRLWOOD", 96,
             kit::palette::kGold, 6);
  countdown_ = kit::Label(e, "Countdown", video_, {0.5f, 0}, {0, 420}, {1000, 90}, "", 56,
                          kit::palette::kText, 4);
  auto* track = kit::Image(e, "Track", video_, {0.5f, 0}, {0, 320}, {800, 28}, a ? a->white : 0,
                           {1, 1, 1, 0.2f});
  progress_ = kit::Image(e, "Progress", track->node(), {0.5f, 0.5f}, {0, 0}, {800, 28},
                         a ? a->white : 0, kit::palette::kGold);
  // OnFrame moves the bar through fillAmount, which needs a fill direction.
  progress_->fillMethod = eng::FillMethod::Horizontal;
  auto* close = kit::IconButton(e, "Close", video_, {1, 1}, {-90, -90}, 120, a ? a->iconClose : 0);
  eng::Ref<AdOverlay> self(this);
  close->AddListener([self] {
    if (AdOverlay* o = self.get()) o->CloseVideo();
  });
  video_->SetActive(false);
}

void AdOverlay::Present(double seconds, eng::RewardedPresenter::Callbacks callbacks) {
  callbacks_ = std::move(callbacks);
  presenting_ = true;
  // Cleared for each video so that its finish can be reported once.
  finished_ = false;
  startedAt_ = engine().time().time;
  length_ = seconds;
  video_->SetActive(true);
}

// Closing before the countdown ends runs closed without finished, so the service can tell a
// skipped video from a watched one. The presenting_ test makes a second tap harmless.
void AdOverlay::CloseVideo() {
  if (!presenting_) return;
  presenting_ = false;
  video_->SetActive(false);
  if (callbacks_.closed) callbacks_.closed();
}

void AdOverlay::SetBannerVisible(bool visible) {
  if (banner_) banner_->SetActive(visible);
}

void AdOverlay::OnFrame() {
  if (!presenting_) return;
  double t = engine().time().time - startedAt_;
  double left = length_ - t;
  // A gentle pulse: the scale swings between 0.96 and 1.04, about once a second.
  if (spinner_) spinner_->SetLocalScale(1.0f + 0.04f * std::sin(static_cast<float>(t) * 6));
  // The lower bound of 0.01 avoids dividing by a zero length, and the cap holds the bar at full
  // afterwards. Five seconds into a 20-second video the fill is 0.25.
  if (progress_)
    progress_->fillAmount = static_cast<float>(std::min(1.0, t / std::max(length_, 0.01)));
  if (left > 0) {
    // Rounding up means 4.2 seconds left reads as 5 and 0.3 as 1, so the text does not reach 0
    // before the reward.
    if (countdown_)
      countdown_->SetText("Reward in " + std::to_string(static_cast<int>(std::ceil(left))));
    return;
  }
  // Later frames come here too while the screen waits for the close button; the flag keeps
  // finished from running again.
  if (!finished_) {
    finished_ = true;
    if (countdown_) countdown_->SetText("Reward earned! Tap X to continue");
    if (callbacks_.finished) callbacks_.finished();
  }
}
