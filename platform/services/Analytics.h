#pragma once
// The analytics service (design and progression events) and the engine's own channel for
// custom events. A failing service never reaches the game.
#include <map>
#include <memory>
#include <string>

namespace eng {

enum class ProgressionStatus { Start, Complete, Fail };

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void Initialize() = 0;
  virtual void NewDesignEvent(const std::string& eventName) = 0;
  virtual void NewProgressionEvent(ProgressionStatus status, const std::string& progression) = 0;
  // The engine's analytics channel.
  virtual void CustomEvent(const std::string& name,
                           const std::map<std::string, std::string>& parameters) = 0;
};

AnalyticsService* CurrentAnalytics();
void SetAnalytics(std::shared_ptr<AnalyticsService> service);

}  // namespace eng
