#include "platform/engine/Random.h"

#include <algorithm>

namespace eng {

// PCG32: small, fast, and good enough statistically for gameplay.
void Random::Seed(uint64_t seed) {
  state_ = 0;
  inc_ = (seed << 1u) | 1u;
  NextU32();
  state_ += seed;
  NextU32();
}

uint32_t Random::NextU32() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Rejection keeps the draw unbiased.
  uint64_t limit = (0x100000000ULL / span) * span;
  uint64_t r;
  do {
    r = NextU32();
  } while (r >= limit);
  return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::Value() {
  // Both ends reachable: 0 and 1 each come up with probability 2^-32.
  return static_cast<float>(static_cast<double>(NextU32()) / 4294967295.0);
}

float Random::Range(float minInclusive, float maxInclusive) {
  float v = Value();
  // lo + (hi - lo) * v can round a step past hi, or short of it at the top draw.
  if (v >= 1) return maxInclusive;
  float r = minInclusive + (maxInclusive - minInclusive) * v;
  return std::clamp(r, std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive));
}

}  // namespace eng
