/*
 * Reads the ad settings from JSON and passes them to the running game. LoadFromFile returns a
 * value and leaves Current untouched; each GameConfig copies Current when created, so a later
 * change to Current does not reach existing configs.
 */
#include "ads/GameConfig.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"

eng::Ref<GameConfig> GameConfig::instance;

AdSettings& AdSettings::Current() {
  static AdSettings s;
  return s;
}

AdSettings AdSettings::LoadFromFile(const std::string& path) {
  AdSettings s;
  std::ifstream in(path);
  if (!in) return s;
  // The false argument turns off parse exceptions; broken text gives a discarded value, tested
  // next.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    eng::Log::Warn(path + ": not valid JSON; using the built-in ad settings");
    return s;
  }
  try {
    // A missing key keeps its default, while a value of the wrong type throws.
    s.applicationId = j.value("applicationId", s.applicationId);
    s.adUnits.IsTestBuild = j.value("IsTestBuild", s.adUnits.IsTestBuild);
    s.adUnits.androidBanner = j.value("androidBanner", s.adUnits.androidBanner);
    s.adUnits.androidRewarded = j.value("androidRewarded", s.adUnits.androidRewarded);
    s.rewardedVideoPeriod = j.value("rewardedVideoPeriod", s.rewardedVideoPeriod);
    s.rewardedVideoAmount = j.value("rewardedVideoAmount", s.rewardedVideoAmount);
  } catch (const std::exception& e) {
    eng::Log::Warn(path + ": " + e.what() + "; using the built-in ad settings");
    // Returns fresh defaults because s may be half filled: a bad androidBanner throws after
    // applicationId has already been replaced.
    return AdSettings{};
  }
  return s;
}

void GameConfig::OnCreate() {
  instance = this;
  const AdSettings& s = AdSettings::Current();
  applicationId = s.applicationId;
  adUnits = s.adUnits;
  rewardedVideoPeriod = s.rewardedVideoPeriod;
  rewardedVideoAmount = s.rewardedVideoAmount;
}
