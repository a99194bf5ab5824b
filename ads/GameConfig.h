#pragma once
// Advertising settings: unit identifiers, the application identifier and reward values.
// They come from ads.json in the data folder when present (see LoadFromFile), else from the
// defaults below.
#include <string>

#include "platform/engine/Component.h"

struct AdUnitConfig {
  bool IsTestBuild = true;  // use the ad service's published test units
  std::string androidBanner = "whirlwood-banner-main";
  std::string androidRewarded = "whirlwood-rewarded-main";

  // The local ad service documents these as its test units.
  static constexpr const char* kTestBanner = "local-test-banner";
  static constexpr const char* kTestRewarded = "local-test-rewarded";
  std::string BannerUnit() const { return IsTestBuild ? kTestBanner : androidBanner; }
  std::string RewardedUnit() const { return IsTestBuild ? kTestRewarded : androidRewarded; }
};

struct AdSettings {
  std::string applicationId = "whirlwood-app";
  AdUnitConfig adUnits;
  int rewardedVideoPeriod = 300;  // seconds between two rewards of the reward buttons
  int rewardedVideoAmount = 25;   // apples a reward button pays

  // Reads ads.json; a missing file keeps the defaults, a broken one is logged and ignored.
  static AdSettings LoadFromFile(const std::string& path);
  static AdSettings& Current();  // what the next GameConfig copies at creation
};

class GameConfig : public eng::Cloneable<GameConfig, eng::Behaviour> {
 public:
  static eng::Ref<GameConfig> instance;
  std::string applicationId;
  AdUnitConfig adUnits;
  int rewardedVideoPeriod = 0;
  int rewardedVideoAmount = 0;

  void OnCreate() override;
};
