#pragma once
// Helpers shared by the picture generators: colours, seeded noise and a small random source.
#include <algorithm>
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
inline Color Shade(Color c, float k) {
  if (k >= 1) {
    float t = std::min(1.0f, k - 1);
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
  }
  // Shadows of warm things look richer than plain black mixed in: push saturation a little.
  float lum = c.r * 0.3f + c.g * 0.59f + c.b * 0.11f;
  float sat = 1 + (1 - k) * 0.35f;
  float base = lum * (1 - sat) * k, gain = sat * k;
  return {std::clamp(base + c.r * gain, 0.0f, 1.0f), std::clamp(base + c.g * gain, 0.0f, 1.0f),
          std::clamp(base + c.b * gain, 0.0f, 1.0f), c.a};
}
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
  Field(int w, int h, float cell, F&& fn) : inv_(1.0f / cell) {
    nx_ = static_cast<int>(w * inv_) + 2;
    ny_ = static_cast<int>(h * inv_) + 2;
    v_.resize(static_cast<size_t>(nx_) * ny_);
    for (int j = 0; j < ny_; ++j)
      for (int i = 0; i < nx_; ++i)
        v_[static_cast<size_t>(j) * nx_ + i] = fn(Vec2{i * cell, j * cell});
  }
  float At(Vec2 p) const {
    float x = std::clamp(p.x * inv_, 0.0f, nx_ - 1.001f);
    float y = std::clamp(p.y * inv_, 0.0f, ny_ - 1.001f);
    int i = static_cast<int>(x), j = static_cast<int>(y);
    float fx = x - i, fy = y - j;
    const float* r0 = &v_[static_cast<size_t>(j) * nx_ + i];
    const float* r1 = r0 + nx_;
    float a = r0[0] + (r0[1] - r0[0]) * fx, b = r1[0] + (r1[1] - r1[0]) * fx;
    return a + (b - a) * fy;
  }
  // Values at the pixel centres of one row, for passes over a whole picture.
  void SampleRow(int y, int width, float* out) const;

 private:
  float inv_;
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

// A blurred, tinted copy of `layer`'s silhouette blended into `dst` (glows use Blend::Add).
void SoftCopy(eng::Raster& dst, const eng::Raster& layer, Color color, Vec2 offset, float blur,
              eng::Blend blend);
// A soft drop shadow of whatever `layer` holds, drawn into `dst` before the layer itself.
void DropShadow(eng::Raster& dst, const eng::Raster& layer, Color color, Vec2 offset, float blur);

}  // namespace art::util

namespace art {
// The drawing vocabulary every picture file uses.
using eng::Affine;
using eng::Blend;
using eng::Color;
using eng::Paint;
using eng::Path;
using eng::Raster;
using eng::Vec2;
using namespace util;
}  // namespace art
