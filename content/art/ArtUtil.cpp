/*
 * Supplies the colour conversions, seeded noise and soft compositing that the picture generators
 * draw with. Noise and LoopNoise both blend values from one integer lattice hash, so a position
 * and seed give the same result on each call and no state is kept between calls. Fbm stacks
 * octaves of Noise. SampleRow reads back the grid that the Field constructor filled, and SoftCopy
 * works through temporary rasters before it touches its destination.
 */
#include "content/art/ArtUtil.h"

#include <algorithm>
#include <cmath>

namespace art::util {

// Hue is counted in turns, not degrees, and wraps: -0.25 becomes 0.75, which lands in sector 4
// with f = 0.5.
Color Hsv(float h, float s, float v, float a) {
  h = h - std::floor(h);
  float x = h * 6;
  int i = static_cast<int>(x) % 6;
  float f = x - std::floor(x);
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return {v, t, p, a};
    case 1:
      return {q, v, p, a};
    case 2:
      return {p, v, t, a};
    case 3:
      return {p, q, v, a};
    case 4:
      return {t, p, v, a};
    default:
      return {v, p, q, a};
  }
}

void ToHsv(Color c, float& h, float& s, float& v) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  v = mx;
  float d = mx - mn;
  s = mx > 0 ? d / mx : 0;
  if (d <= 0) {
    h = 0;
    return;
  }
  if (mx == c.r)
    h = (c.g - c.b) / d;
  else if (mx == c.g)
    h = 2 + (c.b - c.r) / d;
  else
    h = 4 + (c.r - c.g) / d;
  h /= 6;
  // The red branch goes negative on the magenta side: (1, 0, 0.5) gives -0.5, then -0.083 after
  // the division, and wraps to 0.917.
  if (h < 0) h += 1;
}

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

namespace {

inline float Lattice(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
               seed * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return (h >> 8) * (1.0f / 16777216.0f);
}
inline float Fade(float t) { return t * t * (3 - 2 * t); }
// std::floor is a library call on baseline x86-64; noise needs it millions of times.
inline int FastFloor(float x) {
  // The cast truncates towards zero, so -0.25 gives 0 and has to step down to -1, while -2.0 stays
  // at -2.
  int i = static_cast<int>(x);
  return x < static_cast<float>(i) ? i - 1 : i;
}

}  // namespace

float Noise(float x, float y, uint32_t seed) {
  int ix = FastFloor(x), iy = FastFloor(y);
  float fx = static_cast<float>(ix), fy = static_cast<float>(iy);
  float tx = Fade(x - fx), ty = Fade(y - fy);
  float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  return eng::Lerp(eng::Lerp(a, b, tx), eng::Lerp(c, d, tx), ty);
}

float Fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += Noise(x, y, seed + i * 101u) * amp;
    norm += amp;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.3f;
    amp *= 0.5f;
  }
  // Dividing by the summed amplitudes (0.875 for three octaves) keeps the result in the range of
  // Noise. At least one octave is needed, or the divisor is zero.
  return sum / norm;
}

float LoopNoise(float t, int cells, uint32_t seed) {
  t = (t - static_cast<float>(FastFloor(t))) * cells;
  int i = static_cast<int>(t);
  float f = Fade(t - i);
  // The modulo makes the last cell blend back into cell 0, which closes the loop without a seam.
  float a = Lattice(i % cells, 0, seed), b = Lattice((i + 1) % cells, 0, seed);
  return eng::Lerp(a, b, f);
}

void Field::SampleRow(int y, int width, float* out) const {
  float fyp = std::clamp((y + 0.5f) * inv_, 0.0f, ny_ - 1.001f);
  int j = static_cast<int>(fyp);
  float fy = fyp - j;
  const float* r0 = &v_[static_cast<size_t>(j) * nx_];
  const float* r1 = r0 + nx_;
  for (int x = 0; x < width; ++x) {
    // Stopping just short of the last node keeps i + 1 inside the grid: with 10 nodes the limit is
    // 8.999, so nodes 8 and 9 are read.
    float fxp = std::min((x + 0.5f) * inv_, nx_ - 1.001f);
    int i = static_cast<int>(fxp);
    float fx = fxp - i;
    float a = r0[i] + (r1[i] - r0[i]) * fy, b = r0[i + 1] + (r1[i + 1] - r0[i + 1]) * fy;
    out[x] = a + (b - a) * fx;
  }
}

void SoftCopy(eng::Raster& dst, const eng::Raster& layer, Color color, Vec2 offset, float blur,
              eng::Blend blend) {
  // Blurring is done small and scaled back up: the result is soft anyway, and a full-size
  // blur of a big picture costs more than everything else drawn into it.
  int q = blur >= 12 ? 4 : (blur >= 5 ? 2 : 1);
  float inv = 1.0f / static_cast<float>(q);
  eng::Raster small(layer.Width() / q + 2, layer.Height() / q + 2);
  small.DrawScaled(layer, offset * inv, inv);
  eng::Raster tinted(small.Width(), small.Height());
  tinted.DrawAlpha(small, eng::Paint::Solid(color));
  // The radius shrinks with the raster: a blur of 20 picks q = 4 and runs as a blur of 5.
  tinted.Blur(blur * inv);
  dst.DrawScaled(tinted, {0, 0}, static_cast<float>(q), 1, blend);
}

void DropShadow(eng::Raster& dst, const eng::Raster& layer, Color color, Vec2 offset, float blur) {
  SoftCopy(dst, layer, color, offset, blur, eng::Blend::Over);
}

}  // namespace art::util
