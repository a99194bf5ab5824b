/*
 * Reads the engine's clock and converts between local instants and UTC file times.
 */
#include "state/DateTime.h"

#include "platform/engine/Engine.h"

namespace {
constexpr int64_t kFileTimeEpochOffset = 116444736000000000LL;  // 1601 -> 1970, in 100 ns
}

DateTime DateTime::Now() { return {eng::Engine::Current().clock().LocalMicros()}; }

int64_t DateTime::ToFileTime() const {
  auto& clock = eng::Engine::Current().clock();
  int64_t offset = clock.LocalOffsetSeconds(localMicros);
  // The offset lookup expects a UTC instant, so the first result, asked with local time, only
  // approximates the UTC passed to the second.
  int64_t utc = localMicros - clock.LocalOffsetSeconds(localMicros - offset * 1000000) * 1000000;
  return utc * 10 + kFileTimeEpochOffset;
}

DateTime DateTime::FromFileTime(int64_t fileTime) {
  int64_t utc = (fileTime - kFileTimeEpochOffset) / 10;
  return {utc + eng::Engine::Current().clock().LocalOffsetSeconds(utc) * 1000000};
}
