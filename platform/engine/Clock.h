#pragma once
// The device's wall clock, behind an interface so tests can set and move it.
#include <cstdint>

namespace eng {

class DeviceClock {
 public:
  virtual ~DeviceClock() = default;
  // Microseconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t UtcMicros() const = 0;
  // Offset of local time from UTC at that instant, in seconds (east positive).
  virtual int64_t LocalOffsetSeconds(int64_t utcMicros) const = 0;
  // Microseconds since 1970-01-01 00:00:00 on the local wall clock.
  int64_t LocalMicros() const {
    int64_t utc = UtcMicros();
    return utc + LocalOffsetSeconds(utc) * 1000000;
  }
};

// The real clock and time zone of the machine.
class SystemClock : public DeviceClock {
 public:
  int64_t UtcMicros() const override;
  int64_t LocalOffsetSeconds(int64_t utcMicros) const override;
};

// A clock that only moves when told to.
class ManualClock : public DeviceClock {
 public:
  explicit ManualClock(int64_t utcMicros = 1767225600LL * 1000000, int64_t offsetSeconds = 0)
      : utc_(utcMicros), offset_(offsetSeconds) {}
  int64_t UtcMicros() const override { return utc_; }
  int64_t LocalOffsetSeconds(int64_t) const override { return offset_; }
  void Set(int64_t utcMicros) { utc_ = utcMicros; }
  void Advance(double seconds) { utc_ += static_cast<int64_t>(seconds * 1e6); }
  void SetOffset(int64_t seconds) { offset_ = seconds; }

 private:
  int64_t utc_;
  int64_t offset_;
};

}  // namespace eng
