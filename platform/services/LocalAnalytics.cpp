/*
 * Turns each event into a numbered JSON line and keeps it in memory as a record. Emit is the
 * common path: it stamps the line, then writes it or, before Initialize, queues it. Initialize
 * opens the file for appending and writes the queue; after a disk failure only the records grow.
 */
#include "platform/services/LocalAnalytics.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace eng {
namespace {
// Milliseconds as text: 1,500,000 microseconds give "1500"; empty when there is no current engine.
std::string Timestamp() {
  if (!Engine::HasCurrent()) return "";
  int64_t ms = Engine::Current().clock().UtcMicros() / 1000;
  return std::to_string(ms);
}
const char* StatusName(ProgressionStatus s) {
  switch (s) {
    case ProgressionStatus::Start:
      return "start";
    case ProgressionStatus::Complete:
      return "complete";
    case ProgressionStatus::Fail:
      return "fail";
  }
  return "";
}
}  // namespace

LocalAnalytics::LocalAnalytics(std::string folder) : folder_(std::move(folder)) {}

LocalAnalytics::~LocalAnalytics() {
  if (file_) std::fclose(file_);
}

void LocalAnalytics::Initialize() {
  // A second call would open the file again and lose the first handle.
  if (initialized_) return;
  initialized_ = true;
  if (!folder_.empty()) {
    file_ = std::fopen((folder_ + "/analytics.jsonl").c_str(), "a");
    if (!file_) {
      diskFailed_ = true;
      Log::Warn("analytics: cannot open " + folder_ + "/analytics.jsonl; events stay in memory");
    }
  }
  for (auto& line : pending_) WriteLine(line);
  pending_.clear();
}

void LocalAnalytics::WriteLine(const std::string& line) {
  if (!file_ || diskFailed_) return;
  // Flushing each line hands it to the system, so written events survive a crash of the game.
  if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF ||
      std::fflush(file_) != 0) {
    diskFailed_ = true;
    Log::Warn("analytics: writing failed; further events stay in memory");
  }
}

void LocalAnalytics::Emit(AnalyticsRecord record, nlohmann::json j) {
  record.seq = ++seq_;
  j["seq"] = record.seq;
  j["ts"] = Timestamp();
  j["kind"] = record.kind;
  // Invalid UTF-8 in a name is replaced; the default handler would throw into the game.
  record.json = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (initialized_)
    WriteLine(record.json);
  else
    pending_.push_back(record.json);
  // Moved last, as the lines above still read record.json.
  records_.push_back(std::move(record));
}

void LocalAnalytics::NewDesignEvent(const std::string& eventName) {
  nlohmann::json f{{"event", eventName}};
  Emit({0, "design", eventName, "", ""}, std::move(f));
}

void LocalAnalytics::NewProgressionEvent(ProgressionStatus status, const std::string& progression) {
  nlohmann::json f{{"status", StatusName(status)}, {"progression", progression}};
  Emit({0, "progression", progression, StatusName(status), ""}, std::move(f));
}

void LocalAnalytics::CustomEvent(const std::string& name,
                                 const std::map<std::string, std::string>& parameters) {
  nlohmann::json f{{"event", name}, {"parameters", parameters}};
  Emit({0, "custom", name, "", ""}, std::move(f));
}

}  // namespace eng
