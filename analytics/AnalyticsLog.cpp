/*
 * Turns the game's log kinds into events for the current analytics service and sends nothing when
 * there is none. ShowLog chooses the form of the event by kind, Log sends the bare name of the
 * kind, and ProgressionLog passes on a status and text chosen by the caller. The service is looked
 * up for every event, so a service set later is picked up.
 */
#include "analytics/AnalyticsLog.h"

#include "platform/engine/Log.h"

namespace {
void Design(const std::string& name) {
  if (eng::AnalyticsService* s = eng::CurrentAnalytics()) s->NewDesignEvent(name);
}
void Progression(eng::ProgressionStatus status, const std::string& name) {
  if (eng::AnalyticsService* s = eng::CurrentAnalytics()) s->NewProgressionEvent(status, name);
}
}  // namespace

// The switch has no default, which lets a compiler warn when a new kind is not handled here. A
// number cast from outside the enum leaves the switch and is returned as digits, so 42 gives "42".
std::string AnalyticsLog::Name(Logs log) {
  switch (log) {
    case Logs::DeadAt:
      return "DeadAt";
    case Logs::btPlay:
      return "btPlay";
    case Logs::btShop:
      return "btShop";
    case Logs::ShopPage:
      return "ShopPage";
    case Logs::purchaseKnife:
      return "purchaseKnife";
    case Logs::btReward:
      return "btReward";
    case Logs::btReview:
      return "btReview";
    case Logs::AdShown:
      return "AdShown";
    case Logs::StageStart:
      return "StageStart";
    case Logs::StageComplete:
      return "StageComplete";
    case Logs::StageFailed:
      return "StageFailed";
    case Logs::StageStartProgression:
      return "StageStartProgression";
    case Logs::StageCompleteProgression:
      return "StageCompleteProgression";
    case Logs::StageFailedProgression:
      return "StageFailedProgression";
  }
  return std::to_string(static_cast<int>(log));
}

void AnalyticsLog::ShowLog(Logs log, const std::vector<std::string>& messages) {
  // No caller sends a message-carrying kind without one; an empty text keeps the event whole.
  const std::string m = messages.empty() ? std::string() : messages.front();
  // These texts are separate from Name, and the two can differ: btShop goes out as
  // "Click:btViewShop" here but as "btShop" through Log. A new kind needs a case in both switches.
  switch (log) {
    case Logs::DeadAt:
      Design("DeatAt:Stage " + m);
      break;
    case Logs::btPlay:
      Design("Click:btPlay");
      break;
    case Logs::btShop:
      Design("Click:btViewShop");
      break;
    case Logs::ShopPage:
      // The page follows without a space, so page "2" gives "View:ShopPage2".
      Design("View:ShopPage" + m);
      break;
    case Logs::purchaseKnife:
      // The one kind sent as a custom event with a named parameter, so it bypasses the helpers and
      // needs its own test for a service.
      if (eng::AnalyticsService* s = eng::CurrentAnalytics())
        s->CustomEvent("Purchased Knife", {{"Knife Number", m}});
      break;
    case Logs::btReward:
      Design("Click:btReward");
      break;
    case Logs::btReview:
      Design("Click:btReview");
      break;
    case Logs::AdShown:
      Design("Ad:InterstitialShown");
      break;
    // The stage sits between colons: message "7" gives "StageProgression:Stage 7:Start".
    case Logs::StageStart:
      Design("StageProgression:Stage " + m + ":Start");
      break;
    case Logs::StageComplete:
      Design("StageProgression:Stage " + m + ":Complete");
      break;
    case Logs::StageFailed:
      Design("StageProgression:Stage " + m + ":Failed");
      break;
    // The progression kinds carry the outcome as a status and only "Stage 7" as text. One call
    // sends one form, so reporting a stage in both forms takes two calls.
    case Logs::StageStartProgression:
      Progression(eng::ProgressionStatus::Start, "Stage " + m);
      break;
    case Logs::StageCompleteProgression:
      Progression(eng::ProgressionStatus::Complete, "Stage " + m);
      break;
    case Logs::StageFailedProgression:
      Progression(eng::ProgressionStatus::Fail, "Stage " + m);
      break;
    default:
      break;  // not a known kind: nothing is sent
  }
}

// Takes no message, so a kind such as DeadAt goes out here without its stage number.
void AnalyticsLog::Log(Logs log) { Design(Name(log)); }

void AnalyticsLog::ProgressionLog(eng::ProgressionStatus status,
                                  const std::string& progressionLog) {
  Progression(status, progressionLog);
}
