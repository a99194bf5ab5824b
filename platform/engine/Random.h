#pragma once
// Seedable random numbers with the game's rules: integer draws exclude the upper bound (an
// empty range yields the lower bound), float draws include both bounds, Value() is in [0, 1].
#include <cstdint>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5eedULL) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  int Range(int minInclusive, int maxExclusive);
  float Range(float minInclusive, float maxInclusive);
  float Value();

 private:
  uint64_t state_ = 0, inc_ = 0;
};

}  // namespace eng
