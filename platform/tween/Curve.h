#pragma once
// An easing curve made of keyframes with in/out tangents, evaluated by cubic Hermite
// interpolation between neighbouring keys. Wheel turns use it over 0..1.
#include <vector>

namespace eng {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving at this key
  float outTangent = 0;  // slope leaving this key
};

class Curve {
 public:
  Curve() = default;
  explicit Curve(std::vector<Keyframe> keys);

  // Value at time t; before the first key / after the last the end values hold.
  float Evaluate(float t) const;
  const std::vector<Keyframe>& Keys() const { return keys_; }
  bool Empty() const { return keys_.empty(); }

  static Curve Linear();     // 0 -> 1, constant speed
  static Curve EaseInOut();  // 0 -> 1, flat at both ends
  static Curve EaseIn();     // flat start
  static Curve EaseOut();    // flat end

 private:
  std::vector<Keyframe> keys_;  // sorted by time
};

}  // namespace eng
