/*
 * Keeps the program's single ad service and single analytics service; the getters return a
 * borrowed pointer, null until a setter installs one.
 */
#include "platform/engine/Log.h"
#include "platform/services/Ads.h"
#include "platform/services/Analytics.h"

namespace eng {
namespace {
// Created at the first call, so static initialisation order does not matter.
std::shared_ptr<AdService>& Ads() {
  static std::shared_ptr<AdService> s;
  return s;
}
std::shared_ptr<AnalyticsService>& Stats() {
  static std::shared_ptr<AnalyticsService> s;
  return s;
}
}  // namespace

AdService* CurrentAdService() { return Ads().get(); }
void SetAdService(std::shared_ptr<AdService> service) { Ads() = std::move(service); }
AnalyticsService* CurrentAnalytics() { return Stats().get(); }
void SetAnalytics(std::shared_ptr<AnalyticsService> service) { Stats() = std::move(service); }

}  // namespace eng
