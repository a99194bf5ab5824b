#pragma once
// Our analytics service: every event becomes one JSON line (sequence number, timestamp, kind,
// fields) appended to analytics.jsonl in the data folder. Events sent before Initialize are
// buffered and written, in order, once it runs. Disk trouble is logged once and swallowed.
#include <cstdio>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/services/Analytics.h"

namespace eng {

struct AnalyticsRecord {
  unsigned long long seq = 0;
  std::string kind;    // "design", "progression", "custom"
  std::string name;    // event name or progression name
  std::string status;  // progression: "start", "complete", "fail"
  std::string json;    // the whole line
};

class LocalAnalytics : public AnalyticsService {
 public:
  // An empty folder keeps events in memory only.
  explicit LocalAnalytics(std::string folder);
  ~LocalAnalytics() override;

  void Initialize() override;
  void NewDesignEvent(const std::string& eventName) override;
  void NewProgressionEvent(ProgressionStatus status, const std::string& progression) override;
  void CustomEvent(const std::string& name,
                   const std::map<std::string, std::string>& parameters) override;

  bool initialized() const { return initialized_; }
  // Every event sent so far (also those still buffered); what tests and the web page read.
  const std::vector<AnalyticsRecord>& records() const { return records_; }
  void ClearRecords() { records_.clear(); }

 private:
  void Emit(AnalyticsRecord record, nlohmann::json fields);
  void WriteLine(const std::string& line);
  std::string folder_;
  FILE* file_ = nullptr;
  bool initialized_ = false;
  bool diskFailed_ = false;
  unsigned long long seq_ = 0;
  std::vector<std::string> pending_;
  std::vector<AnalyticsRecord> records_;
};

}  // namespace eng
