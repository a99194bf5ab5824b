/*
 * Answers DeviceClock from the system clock and the C library's time zone rules.
 */
#include "platform/engine/Clock.h"

#include <chrono>
#include <ctime>

namespace eng {

int64_t SystemClock::UtcMicros() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::LocalOffsetSeconds(int64_t utcMicros) const {
  std::time_t t = static_cast<std::time_t>(utcMicros / 1000000);
  std::tm local{};
  localtime_r(&t, &local);
  // Includes daylight saving in force at that instant, so two times can give different offsets.
  return local.tm_gmtoff;
}

}  // namespace eng
