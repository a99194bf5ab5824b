#pragma once
// How our local ad service looks on screen: the bottom banner strip and the full-screen
// rewarded video with its countdown and close button. Lives on the master object.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/services/LocalAds.h"

namespace eng {
class UiText;
class UiImage;
}  // namespace eng

class AdOverlay : public eng::Cloneable<AdOverlay, eng::Behaviour> {
 public:
  void OnCreate() override;
  void OnFrame() override;

  // The presenter side (called by the service through small adapters).
  void Present(double seconds, eng::RewardedPresenter::Callbacks callbacks);
  void SetBannerVisible(bool visible);
  void CloseVideo();  // the close button
  bool presenting() const { return presenting_; }

 private:
  void Build();
  eng::Node* video_ = nullptr;
  eng::Node* banner_ = nullptr;
  eng::UiText* countdown_ = nullptr;
  eng::UiImage* progress_ = nullptr;
  eng::Node* spinner_ = nullptr;
  bool presenting_ = false;
  bool finished_ = false;
  double startedAt_ = 0;
  double length_ = 0;
  eng::RewardedPresenter::Callbacks callbacks_;
  std::shared_ptr<eng::RewardedPresenter> rewardedAdapter_;
  std::shared_ptr<eng::BannerPresenter> bannerAdapter_;
};
