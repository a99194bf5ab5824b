#pragma once
// Local wall-clock instants and spans, as the game's gift clock and cool-downs count them.
#include <compare>
#include <cstdint>

// A span of time in microseconds.
struct TimeSpan {
  int64_t micros = 0;
  double TotalSeconds() const { return static_cast<double>(micros) / 1e6; }
  static TimeSpan FromMinutes(double m) { return {static_cast<int64_t>(m * 60e6)}; }
  static TimeSpan FromSeconds(double s) { return {static_cast<int64_t>(s * 1e6)}; }
};

// An instant on the local wall clock: microseconds since 1970-01-01 00:00:00 local time.
struct DateTime {
  int64_t localMicros = 0;
  DateTime operator+(TimeSpan s) const { return {localMicros + s.micros}; }
  TimeSpan operator-(DateTime o) const { return {localMicros - o.localMicros}; }
  auto operator<=>(const DateTime&) const = default;

  static DateTime Now();  // the engine's device clock
  // File-time count: 100-ns intervals since 1601-01-01 00:00:00 UTC (local converted to UTC).
  int64_t ToFileTime() const;
  static DateTime FromFileTime(int64_t fileTime);
  static constexpr int64_t kMaxFileTime = 2650467743999999999LL;  // 9999-12-31 23:59:59.9999999
};
