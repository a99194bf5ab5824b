#pragma once
// Helpers shared by the picture generators: colours, seeded noise and a small random source.
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/gfx/Raster.h"

namespace art::util {

using eng::Clamp01;
using eng::Color;
using eng::Lerp;
using eng::Vec2;

constexpr Color Hex(uint32_t rgb, float a = 1) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}
inline Color Alpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
inline Color Mix(Color a, Color b, float t) {
  return {eng::Lerp(a.r, b.r, t), eng::Lerp(a.g, b.g, t), eng::Lerp(a.b, b.b, t),
          eng::Lerp(a.a, b.a, t)};
}
// k < 1 darkens towards a deeper, slightly more saturated tone; k > 1 lightens towards white.
Color Shade(Color c, float k);
Color Hsv(float h, float s, float v, float a = 1);
void ToHsv(Color c, float& h, float& s, float& v);

inline float Smooth(float e0, float e1, float x) {
  float t = eng::Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Deterministic value noise in [0, 1] and a few octaves of it.
float Noise(float x, float y, uint32_t seed);
float Fbm(float x, float y, uint32_t seed, int octaves = 4);
// 1D periodic noise over [0, 1) with `cells` features: wobbles around circles.
float LoopNoise(float t, int cells, uint32_t seed);

uint32_t Hash(uint32_t x);

// A smooth function sampled on a coarse grid and read back bilinearly: slow low-frequency
// noise costs a lookup per pixel instead of several octaves.
class Field {
 public:
  template <class F>
  Field(int w, int h, float cell, F&& fn) : cell_(cell), inv_(1.0f / cell) {
    nx_ = static_cast<int>(w * inv_) + 2;
    ny_ = static_cast<int>(h * inv_) + 2;
    v_.resize(static_cast<size_t>(nx_) * ny_);
    for (int j = 0; j < ny_; ++j)
      for (int i = 0; i < nx_; ++i)
        v_[static_cast<size_t>(j) * nx_ + i] = fn(Vec2{i * cell, j * cell});
  }
  float At(Vec2 p) const;

 private:
  float cell_, inv_;
  int nx_ = 0, ny_ = 0;
  std::vector<float> v_;
};

class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(Hash(seed) | 1u) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  float Unit() { return (Next() >> 8) * (1.0f / 16777216.0f); }
  float Range(float a, float b) { return a + (b - a) * Unit(); }
  int Int(int lo, int hiInclusive) {
    return lo + static_cast<int>(Next() % static_cast<uint32_t>(hiInclusive - lo + 1));
  }

 private:
  uint32_t s_;
};

inline Vec2 Polar(Vec2 c, float r, float angle) {
  return {c.x + r * std::cos(angle), c.y + r * std::sin(angle)};
}

// A soft drop shadow of whatever `layer` holds, drawn into `dst` before the layer itself.
void DropShadow(eng::Raster& dst, const eng::Raster& layer, Color color, Vec2 offset, float blur);

}  // namespace art::util
