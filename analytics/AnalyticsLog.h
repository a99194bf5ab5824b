#pragma once
// Every analytics report of the game goes through ShowLog: one kind, one event.
#include <string>
#include <vector>

#include "platform/services/Analytics.h"

enum class Logs : int {
  DeadAt = 0,
  btPlay = 1,
  btShop = 2,
  ShopPage = 3,
  purchaseKnife = 4,
  btReward = 5,
  btReview = 6,
  AdShown = 7,
  StageStart = 8,
  StageComplete = 9,
  StageFailed = 10,
  StageStartProgression = 11,
  StageCompleteProgression = 12,
  StageFailedProgression = 13,
};

class AnalyticsLog {
 public:
  // Kinds that carry a message use only the first one (a stage number, a page, a knife).
  static void ShowLog(Logs log, const std::vector<std::string>& messages);
  static void Log(Logs log);
  static void ProgressionLog(eng::ProgressionStatus status, const std::string& progressionLog);
  static std::string Name(Logs log);
};
