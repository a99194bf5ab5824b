// Full-screen backdrops. Each is one shaded pass (gradient, pattern, glow behind the wheel and
// a vignette) plus a few vector motifs, kept dim so the wheel and knives stay the brightest
// things on screen.
#include <algorithm>
#include <cmath>
#include <functional>

#include "content/art/Art.h"
#include "content/art/ArtUtil.h"

namespace art {

namespace {

// Where the wheel sits on screen, as a share of width and height.
constexpr float kWheelX = 0.5f, kWheelY = 0.38f;

// Settings a theme fills in before calling DrawBase. The sky needs at least one stop, and its
// stops must be in rising order of t, because Gradient takes the first one at or past the position
// it is given.
struct Base {
  std::vector<eng::GradientStop> sky;  // top (t = 0) to bottom (t = 1)
  Color glow = Hex(0xffffff);
  float glowAlpha = 0.18f;
  float vignette = 0.5f;
  // Optional pattern: takes the pixel and its colour so far, returns the new colour.
  std::function<Color(Vec2, Color)> pattern;
};

// Positions outside the stops take the nearest end colour. In Forest's sky, t = 0.575 falls
// between the stops at 0.45 and 0.7, so the mix is 0.125 / 0.25 = 0.5. The lower bound on the
// divisor covers stops that almost coincide.
Color Gradient(const std::vector<eng::GradientStop>& stops, float t) {
  if (t <= stops.front().t) return stops.front().color;
  for (size_t i = 1; i < stops.size(); ++i)
    if (t <= stops[i].t)
      return Mix(stops[i - 1].color, stops[i].color,
                 (t - stops[i - 1].t) / std::max(1e-6f, stops[i].t - stops[i - 1].t));
  return stops.back().color;
}

// Writes each pixel outright instead of blending, so it has to run before a theme draws its
// motifs; anything already in the raster is lost. The order per pixel is sky, pattern, glow, then
// vignette, which means the glow also tints the pattern and the vignette darkens both.
void DrawBase(Raster& r, const Base& b) {
  float W = static_cast<float>(r.Width()), H = static_cast<float>(r.Height());
  Vec2 wheel{W * kWheelX, H * kWheelY};
  float glowR = W * 0.75f;
  // The sky only changes down the screen; glow and vignette are smooth: both are cheap to
  // tabulate, which leaves the per-pixel work to the pattern.
  std::vector<Color> rows(r.Height());
  for (int y = 0; y < r.Height(); ++y) rows[y] = Gradient(b.sky, (y + 0.5f) / H);
  // A screen 1080 wide gets grid cells of about 17 pixels. The floor of 4 stops small pictures
  // from building a grid nearly as fine as the picture itself.
  float cell = std::max(4.0f, W / 64);
  Field glow(r.Width(), r.Height(), cell, [&](Vec2 q) {
    Vec2 d = q - wheel;
    // Squaring the falloff lets the glow reach zero without a visible rim. Halfway out, g is 0.75,
    // so the default strength of 0.18 drops to about 0.10.
    float g = std::max(0.0f, 1 - (d.x * d.x + d.y * d.y) / (glowR * glowR));
    return g * g * b.glowAlpha;
  });
  Field light(r.Width(), r.Height(), cell, [&](Vec2 q) {
    // The centre sits slightly above the middle. A bottom corner measures sqrt(0.8² + 0.69²),
    // about 1.05, where the darkening is at its full strength; the top corners come to about 0.98
    // and stay a little lighter.
    float vx = (q.x / W - 0.5f) * 1.6f, vy = (q.y / H - 0.45f) * 1.25f;
    return 1 - Smooth(0.35f, 1.05f, std::sqrt(vx * vx + vy * vy)) * b.vignette;
  });
  std::vector<float> glowRow(r.Width()), lightRow(r.Width());
  for (int y = 0; y < r.Height(); ++y) {
    float* px = r.Row(y);
    glow.SampleRow(y, r.Width(), glowRow.data());
    light.SampleRow(y, r.Width(), lightRow.data());
    for (int x = 0; x < r.Width(); ++x, px += 4) {
      Color c = rows[y];
      // Patterns receive pixel centres, so x = 3 arrives as 3.5. Gingham relies on this when it
      // casts back to an integer to index its tables.
      if (b.pattern) c = b.pattern({x + 0.5f, y + 0.5f}, c);
      c = Mix(c, b.glow, glowRow[x]);
      float k = lightRow[x];
      px[0] = Clamp01(c.r * k);
      px[1] = Clamp01(c.g * k);
      px[2] = Clamp01(c.b * k);
      px[3] = 1;
    }
  }
}

// A wavy horizon line from noise, closed along the bottom of the screen.
Path Ridge(float W, float H, float baseY, float amp, float freq, uint32_t seed) {
  // The outline overshoots the sides and bottom by two pixels at its lower corners, so the closing
  // edges fall outside the picture.
  Path p;
  p.MoveTo({-2, H + 2});
  int n = 48;
  for (int i = 0; i <= n; ++i) {
    float x = W * i / n;
    // The noise is recentred to -1..1, so the line stays within baseY ± amp. Higher noise means a
    // smaller y, which is higher on screen.
    float y = baseY - amp * (Fbm(x / W * freq, 0.5f, seed, 3) - 0.5f) * 2;
    p.LineTo({x, y});
  }
  p.LineTo({W + 2, H + 2});
  p.Close();
  return p;
}

// Height of the Ridge outline at one x, used to plant things on it. The formula and arguments must
// match the Ridge call exactly, or trees and pods float or sink. Ridge joins 49 samples with
// straight segments, so between samples the two can differ slightly.
float RidgeY(float W, float x, float baseY, float amp, float freq, uint32_t seed) {
  return baseY - amp * (Fbm(x / W * freq, 0.5f, seed, 3) - 0.5f) * 2;
}

// Three overlapping triangles and a trunk, widening downwards. For h = 100 the tiers span 100 to
// 58, 76 to 38 and 52 to 18 above the foot, so each one covers the gap under the one above. The
// trunk runs on 2 below the foot.
void Pine(Raster& r, Vec2 foot, float h, Color c) {
  float w = h * 0.42f;
  Path p;
  for (int tier = 0; tier < 3; ++tier) {
    float top = foot.y - h + tier * h * 0.24f;
    float bottom = foot.y - h * 0.18f - (2 - tier) * h * 0.2f;
    float half = w * (0.55f + tier * 0.22f);
    p.Polygon({{foot.x, top}, {foot.x + half, bottom}, {foot.x - half, bottom}});
  }
  p.Rect(foot.x - h * 0.04f, foot.y - h * 0.22f, h * 0.08f, h * 0.24f);
  r.Fill(p, Paint::Solid(c));
}

// Takes the caller's generator by reference, so the count changes what later draws from the same
// generator receive. maxY is a share of the height, and star sizes scale with the width, taking
// 540 as the unit.
void Stars(Raster& r, Rng& rng, int count, float maxY, Color tint) {
  float W = static_cast<float>(r.Width()), H = static_cast<float>(r.Height());
  float unit = W / 540;
  for (int i = 0; i < count; ++i) {
    // Entries in braces are evaluated left to right, so x is drawn before y. Keeping the draws in
    // separate, ordered steps is what makes the picture repeatable.
    Vec2 p{rng.Range(0, W), rng.Range(0, H * maxY)};
    float s = rng.Unit();
    // Squaring s favours small stars: s = 0.5 gives a radius of 1.05 units, against 2.4 at the top
    // of the range. The same s selects the twinklers, so the crosses land on the largest stars,
    // about 7 in 100.
    float rad = (0.6f + s * s * 1.8f) * unit;
    float a = 0.25f + 0.6f * rng.Unit();
    r.FillCircle(p, rad, Paint::Solid(Alpha(Mix(Hex(0xffffff), tint, rng.Unit() * 0.5f), a)));
    if (s > 0.93f) {
      // A few bright ones twinkle.
      r.Line(p - Vec2{rad * 4, 0}, p + Vec2{rad * 4, 0}, unit * 0.8f,
             Paint::Solid(Alpha(Hex(0xffffff), 0.5f)));
      r.Line(p - Vec2{0, rad * 4}, p + Vec2{0, rad * 4}, unit * 0.8f,
             Paint::Solid(Alpha(Hex(0xffffff), 0.5f)));
    }
  }
}

// Soft clouds of colour, drawn small, blurred and scaled up: cheap and very smooth.
void Nebula(Raster& r, Rng& rng, int blobs, std::vector<Color> colors, float alpha) {
  int q = 8;
  // The two spare pixels make up for the integer division: a width of 100 gives 12 + 2 = 14, which
  // covers 112 once scaled back up.
  Raster small(r.Width() / q + 2, r.Height() / q + 2);
  float W = static_cast<float>(small.Width()), H = static_cast<float>(small.Height());
  for (int i = 0; i < blobs; ++i) {
    Vec2 p{rng.Range(0, W), rng.Range(0, H * 0.85f)};
    float rad = rng.Range(0.15f, 0.35f) * W;
    // Colours are used in turn, so the list must not be empty; the modulo divides by its size.
    Color c = colors[static_cast<size_t>(i) % colors.size()];
    // The gradient is circular but the ellipse is flatter, so colour is still present at its upper
    // and lower edges. The blur below softens that cut.
    small.FillEllipse(p, rad, rad * rng.Range(0.5f, 0.9f),
                      Paint::Radial(p, rad, Alpha(c, alpha), Alpha(c, 0)));
  }
  small.Blur(4);
  r.DrawScaled(small, {0, 0}, static_cast<float>(q));
}

// Paints from back to front: far half of the ring, disc, bands, shading, rim, near half of the
// ring. Splitting the ring around the disc is what makes it pass behind and in front. Both halves
// must share the same radii and tilt, or they no longer meet at the sides.
void Planet(Raster& r, Vec2 c, float rad, Color light, Color dark, bool ring, float bands) {
  if (ring) {
    Path back;
    back.Arc(c, rad * 1.9f, rad * 0.45f, eng::kPi, 2 * eng::kPi);
    r.Stroke(back.Transformed(Affine::RotateAbout(-0.35f, c)), rad * 0.14f,
             Paint::Solid(Alpha(Shade(light, 1.2f), 0.45f)));
  }
  r.FillCircle(c, rad, Paint::Radial(c + Vec2{-rad * 0.4f, -rad * 0.4f}, rad * 1.7f, light, dark));
  if (bands > 0) {
    // The bands are 1.3 radii wide, so without the clip they would stick out past the disc. The
    // clip has to be cleared again before the rim and ring, which are drawn by the same raster.
    r.ClipCircle(c, rad);
    for (int i = -2; i <= 2; ++i) {
      float y = c.y + i * rad * 0.34f;
      r.FillEllipse({c.x, y}, rad * 1.3f, rad * 0.07f * bands, Paint::Solid(Alpha(dark, 0.28f)));
    }
    r.ClearClip();
  }
  // Night side, and a thin rim of light on the day side.
  r.FillCircle(
      c, rad,
      Paint::Radial(c + Vec2{-rad * 0.45f, -rad * 0.45f}, rad * 1.9f,
                    {{0.4f, Alpha(Hex(0x000000), 0)}, {0.95f, Alpha(Hex(0x000000), 0.6f)}}),
      Blend::Atop);
  Path rim;
  // The arc is centred on 1.25 pi, up and to the left with y running down, which matches the
  // offset of the highlight and of the shading above.
  rim.Arc(c, rad * 0.97f, rad * 0.97f, eng::kPi * 0.85f, eng::kPi * 1.65f);
  r.Stroke(rim, std::max(1.0f, rad * 0.04f), Paint::Solid(Alpha(Shade(light, 1.4f), 0.55f)));
  if (ring) {
    Path front;
    front.Arc(c, rad * 1.9f, rad * 0.45f, 0, eng::kPi);
    r.Stroke(front.Transformed(Affine::RotateAbout(-0.35f, c)), rad * 0.14f,
             Paint::Solid(Alpha(Shade(light, 1.2f), 0.6f)));
  }
}

// ---- Themes ----------------------------------------------------------------------------------

void Forest(Raster& r, uint32_t seed) {
  float W = static_cast<float>(r.Width()), H = static_cast<float>(r.Height());
  Base b;
  b.sky = {{0, Hex(0x1d4650)}, {0.45f, Hex(0x3d7a6a)}, {0.7f, Hex(0x2c5c45)}, {1, Hex(0x142c1e)}};
  b.glow = Hex(0xffe4a0);
  b.glowAlpha = 0.3f;
  // The backdrop goes down first, and the generator is created after it because DrawBase uses no
  // random numbers.
  DrawBase(r, b);
  Rng rng(seed);
  // Shafts of evening light through the canopy.
  for (int i = 0; i < 4; ++i) {
    float x = W * (0.05f + 0.3f * i) + rng.Range(-0.05f, 0.05f) * W;
    float w = W * rng.Range(0.05f, 0.1f);
    Vec2 top{x, -H * 0.02f}, bottom{x + W * 0.35f, H * 0.75f};
    // Each shaft leans right and widens from w at the top to 2.5 w at the bottom. Additive
    // blending brightens what is behind it instead of greying it.
    r.Fill(Path().Polygon({top, top + Vec2{w, 0}, bottom + Vec2{w * 2.5f, 0}, bottom}),
           Paint::Linear(top, bottom, Alpha(Hex(0xfff0c0), 0.07f), Alpha(Hex(0xfff0c0), 0)),
           eng::FillRule::NonZero, Blend::Add);
  }
  // Three ranges of hills and pines, hazier the further away.
  struct Layer {
    float y, amp, freq, treeH;
    Color c;
    int trees;
  };
  // Listed from far to near, because each hill is painted over the one before. Nearer rows sit
  // lower and carry fewer, taller and darker trees.
  Layer layers[] = {{0.62f, 0.04f, 3, 0.07f, Hex(0x3f7466), 30},
                    {0.72f, 0.05f, 2.5f, 0.1f, Hex(0x2b5a48), 20},
                    {0.85f, 0.05f, 2, 0.15f, Hex(0x1a3a2a), 13}};
  for (int li = 0; li < 3; ++li) {
    const Layer& L = layers[li];
    // One seed per range, shared by Ridge and RidgeY so that the trees follow the hill they stand
    // on.
    uint32_t s = seed + li * 13;
    r.Fill(Ridge(W, H, H * L.y, H * L.amp, L.freq, s), Paint::Solid(L.c));
    for (int i = 0; i < L.trees; ++i) {
      // Each tree stays within its own slot, which avoids bare stretches. With W = 1000 and 20
      // trees a slot is 50 wide, and tree 3 stands somewhere from 155 to 195.
      float x = (i + rng.Range(0.1f, 0.9f)) * W / L.trees;
      float th = H * L.treeH * rng.Range(0.7f, 1.2f);
      // Feet sunk into the hill so no sky shows between the trunks.
      float y = RidgeY(W, x, H * L.y, H * L.amp, L.freq, s) + th * 0.3f;
      Pine(r, {x, y}, th, L.c);
    }
  }
  // Fireflies.
  for (int i = 0; i < 24; ++i) {
    Vec2 p{rng.Range(0, W), rng.Range(H * 0.5f, H * 0.95f)};
    float rad = W * rng.Range(0.004f, 0.008f);
    r.FillCircle(p, rad * 4,
                 Paint::Radial(p, rad * 4, Alpha(Hex(0xfff3a0), 0.25f), Alpha(Hex(0xfff3a0), 0)));
    r.FillCircle(p, rad, Paint::Solid(Alpha(Hex(0xfff8c8), 0.7f)));
  }
}

// Builds the scene in layers that hide the joins: the stands cover the sky from 0.6 to 0.76 of the
// height, the pitch covers the rest, and the floodlight beams come last so that they brighten
// both.
void Stadium(Raster& r, uint32_t seed) {
  float W = static_cast<float>(r.Width()), H = static_cast<float>(r.Height());
  Base b;
  b.sky = {{0, Hex(0x081433)}, {0.55f, Hex(0x18306a)}, {0.62f, Hex(0x10224a)}, {1, Hex(0x0b1a30)}};
  b.glow = Hex(0x9cc8ff);
  b.glowAlpha = 0.22f;
  DrawBase(r, b);
  // Stands: a band with rows of tiny spectators.
  float standTop = H * 0.6f, standBottom = H * 0.76f;
  r.FillRect(0, standTop, W, standBottom - standTop,
             Paint::Linear({0, standTop}, {0, standBottom}, Hex(0x162650), Hex(0x0d1834)));
  Rng rng(seed);
  Color crowd[] = {Hex(0xe84a5f), Hex(0xffd166), Hex(0x4cc9f0), Hex(0xffffff), Hex(0x8ac926)};
  for (float y = standTop + H * 0.012f; y < standBottom - H * 0.005f; y += H * 0.018f)
    for (float x = rng.Range(0, W * 0.02f); x < W; x += W * 0.022f) {
      // Int includes its upper bound, so 0 to 4 matches the five crowd colours; a change to the
      // array needs a change here.
      Color c = crowd[rng.Int(0, 4)];
      r.FillCircle({x, y}, W * 0.0065f, Paint::Solid(Alpha(c, rng.Range(0.15f, 0.35f))));
    }
  // Pitch with mown stripes.
  float pitch = standBottom;
  r.FillRect(0, pitch, W, H - pitch, Paint::Custom([&](Vec2 q) {
               float depth = (q.y - pitch) / (H - pitch);
               // Dividing by depth fans the stripes out towards the viewer: each is 0.05 W wide at
               // the far edge and 0.175 W at the bottom of the screen.
               float u = (q.x - W * 0.5f) / (0.4f + depth) / W * 8;
               // Left of centre u is negative and the remainder can be -1, so the test compares
               // with 0 and not with 1.
               bool light = static_cast<int>(std::floor(u)) % 2 == 0;
               Color c = light ? Hex(0x2f7a3a) : Hex(0x286a33);
               return Shade(c, 0.55f + depth * 0.3f);
             }));
  r.Line({0, pitch}, {W, pitch}, H * 0.003f, Paint::Solid(Alpha(Hex(0xffffff), 0.25f)));
  // Floodlights: towers at both sides throwing beams across the sky.
  for (int side = 0; side < 2; ++side) {
    float x = side == 0 ? W * 0.1f : W * 0.9f;
    Vec2 lamp{x, H * 0.13f};
    Vec2 far{side == 0 ? W * 0.75f : W * 0.25f, H * 0.75f};
    Vec2 dir = far - lamp;
    Vec2 n{-dir.y, dir.x};
    // n starts out as long as dir, so this leaves a half-width of 18% of the beam's length at its
    // far end.
    n = n * (0.18f / n.Length() * dir.Length());
    r.Fill(Path().Polygon({lamp, far + n, far - n}),
           Paint::Linear(lamp, far, Alpha(Hex(0xdfeaff), 0.16f), Alpha(Hex(0xdfeaff), 0)),
           eng::FillRule::NonZero, Blend::Add);
    r.Line({x, lamp.y}, {x, standTop}, W * 0.012f, Paint::Solid(Hex(0x0a1226)));
    r.FillRoundRect(x - W * 0.06f, lamp.y - H * 0.02f, W * 0.12f, H * 0.04f, W * 0.01f,
                    Paint::Solid(Hex(0x0a1226)));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) {
        Vec2 p{x - W * 0.04f + i * W * 0.04f, lamp.y - H * 0.008f + j * H * 0.016f};
        r.FillCircle(
            p, W * 0.05f,
            Paint::Radial(p, W * 0.05f, Alpha(Hex(0xe8f0ff), 0.3f), Alpha(Hex(0xe8f0ff), 0)),
            Blend::Add);
        r.FillCircle(p, W * 0.011f, Paint::Solid(Hex(0xf4f8ff)));
      }
  }
}

// Uses no randomness, hence the unnamed seed. The mown stripes come from the pattern, so glow and
// vignette fall on them, while the markings are drawn over the finished backdrop.
void Pitch(Raster& r, uint32_t) {
  float W = static_cast<float>(r.Width()), H = static_cast<float>(r.Height());
  Base b;
  b.sky = {{0, Hex(0x1d5a2a)}, {1, Hex(0x164a22)}};
  b.glow = Hex(0xc8ffb0);
  b.glowAlpha = 0.14f;
  b.vignette = 0.55f;
  float stripe = H / 9;
  // Captures by value, so the pattern carries its own copy of the stripe height. Odd bands are
  // darkened to 0.9 and even ones move 5% towards white.
  b.pattern = [=](Vec2 q, Color c) {
    int k = static_cast<int>(std::floor(q.y / stripe));
    return Shade(c, k % 2 ? 0.9f : 1.05f);
  };
  DrawBase(r, b);
  // The lines are translucent and stroked separately, so crossings come out brighter: two layers
  // of 0.16 cover about 0.29.
  Color line = Alpha(Hex(0xffffff), 0.16f);
  float lw = W * 0.008f;
  Vec2 c{W * 0.5f, H * 0.62f};
  r.Line({-lw, c.y}, {W + lw, c.y}, lw, Paint::Solid(line));
  r.Stroke(Path().Circle(c, W * 0.28f), lw, Paint::Solid(line));
  r.FillCircle(c, lw * 1.6f, Paint::Solid(line));
  r.Stroke(Path().Rect(W * 0.06f, H * 0.04f, W * 0.88f, H * 0.92f), lw, Paint::Solid(line));
  r.Stroke(Path().Rect(W * 0.25f, H * 0.04f, W * 0.5f, H * 0.12f), lw, Paint::Solid(line));
  // Ends at 0.84 + 0.12 = 0.96 of the height, exactly on the lower touchline at 0.04 + 0.92.
  r.Stroke(Path().Rect(W * 0.25f, H * 0.84f, W * 0.5f, H * 0.12f), lw, Paint::Solid(line));
}

void Arena(Raster& r, uint32_t seed) {
  float W = static_cast<float>(r.Width()), H = static_cast<float>(r.Height());
  Base b;
  b.sky = {{0, Hex(0x2a0d2e)}, {0.6f, Hex(0x5a1a36)}, {0.64f, Hex(0x7a3a1c)}, {1, Hex(0x4a220e)}};
  b.glow = Hex(0xffb070);
  b.glowAlpha = 0.22f;
  // Equal to the sky stop at 0.64, where the gradient turns from wall to floor colour; the two
  // values have to move together.
  float floorY = H * 0.64f;
  // Hardwood floor boards below the horizon.
  b.pattern = [=](Vec2 q, Color c) {
    if (q.y < floorY) return c;
    float depth = (q.y - floorY) / (H - floorY);
    // The same fanning as a floor seen in perspective: boards are about 0.021 W wide at the
    // horizon and 0.093 W at the bottom.
    float u = (q.x - W * 0.5f) / (0.3f + depth) / W * 14;
    int board = static_cast<int>(std::floor(u));
    // Flooring keeps f in 0..1 left of centre as well: u = -2.3 gives board -3 and f = 0.7. The
    // first 6% of each board becomes the dark joint.
    float f = u - board;
    // Sampled by board number alone, so a board keeps one tone along its whole length, between
    // 0.92 and 1.04.
    float tone = 0.92f + 0.12f * Noise(static_cast<float>(board) * 3.1f, 0.5f, seed);
    c = Shade(c, tone);
    return f < 0.06f ? Shade(c, 0.8f) : c;
  };
  DrawBase(r, b);
  // Court markings.
  Color line = Alpha(Hex(0xffe0b0), 0.22f);
  Path arc;
  // The centre lies just below the screen at 1.02 H, so only the upper half is asked for; its top
  // reaches 0.80 H.
  arc.Arc({W * 0.5f, H * 1.02f}, W * 0.55f, H * 0.22f, eng::kPi, 2 * eng::kPi);
  r.Stroke(arc, W * 0.008f, Paint::Solid(line));
  r.Stroke(Path().Ellipse({W * 0.5f, H * 0.78f}, W * 0.16f, H * 0.03f), W * 0.007f,
           Paint::Solid(line));
  // Spotlights from the roof.
  Rng rng(seed);
  for (int i = 0; i < 4; ++i) {
    Vec2 top{W * (0.12f + 0.25f * i), -H * 0.02f};
    // Beams lean inwards: the first runs from 0.12 W to 0.32 W and the last from 0.87 W to 0.68 W.
    // They land at 0.76 H, on the floor.
    Vec2 bottom{W * (0.5f + (i - 1.5f) * 0.12f), floorY + H * 0.12f};
    float spread = W * 0.09f;
    r.Fill(Path().Polygon({top + Vec2{-W * 0.01f, 0}, top + Vec2{W * 0.01f, 0},
                           bottom + Vec2{spread, 0}, bottom - Vec2{spread, 0}}),
           Paint::Linear(top, bottom, Alpha(Hex(0xffd6a8), 0.14f), Alpha(Hex(0xffd6a8), 0.02f)),
           eng::FillRule::NonZero, Blend::Add);
    // The pool of light where the beam meets the floor.
    r.FillEllipse(
        bottom, spread * 1.3f, H * 0.03f,
        Paint::RadialEllipse(bottom, spread * 1.3f, H * 0.03f,
                             {{0, Alpha(Hex(0xffd6a8), 0.2f)}, {1, Alpha(Hex(0xffd6a8), 0)}}),
        Blend::Add);
  }
  // Crowd silhouettes along the back wall.
  Path heads;
  for (float x = 0; x < W; x += W * 0.035f) {
    float hy = floorY - H * 0.02f - rng.Range(0, H * 0.012f);
    heads.Circle({x + rng.Range(-2.0f, 2.0f), hy}, W * 0.016f);
  }
  // Heads and wall strip share one path and one fill, so the translucent colour does not build up
  // where they overlap.
  heads.Rect(0, floorY - H * 0.02f, W, H * 0.02f);
  r.Fill(heads, Paint::Solid(Alpha(Hex(0x1a0718), 0.65f)));
}

void SpaceRinged(Raster& r, uint32_t seed) {
  float W = static_cast<float>(r.Width()), H = static_cast<float>(r.Height());
  Base b;
  b.sky = {{0, Hex(0x120836)}, {0.6f, Hex(0x2e1460)}, {1, Hex(0x1a0a3a)}};
  b.glow = Hex(0xc8a0ff);
  b.glowAlpha = 0.2f;
  DrawBase(r, b);
  Rng rng(seed);
  // Clouds, stars and planets are painted in that order so the planets cover the stars behind
  // them. Nebula and Stars share the generator, so a different blob count also moves the stars.
  Nebula(r, rng, 6, {Hex(0xff4fb0), Hex(0x4f8aff), Hex(0x9a4fff)}, 0.22f);
  Stars(r, rng, 160, 1.0f, Hex(0xc8b0ff));
  Planet(r, {W * 0.2f, H * 0.13f}, W * 0.1f, Hex(0xffb37a), Hex(0x8a3a3a), true, 1);
  Planet(r, {W * 0.86f, H * 0.8f}, W * 0.22f, Hex(0x7a6ae0), Hex(0x24184a), false, 1.5f);
}

void SpaceMoons(Raster& r, uint32_t seed) {
  float W = static_cast<float>(r.Width()), H = static_cast<float>(r.Height());
  Base b;
  b.sky = {{0, Hex(0x021a24)}, {0.6f, Hex(0x083c48)}, {1, Hex(0x04222a)}};
  b.glow = Hex(0x9ff6ff);
  b.glowAlpha = 0.18f;
  DrawBase(r, b);
  Rng rng(seed + 3);
  Nebula(r, rng, 6, {Hex(0x2fffc0), Hex(0x2f9aff)}, 0.2f);
  Stars(r, rng, 140, 1.0f, Hex(0xa0fff0));
  // Cratered moons.
  struct MoonSpec {
    Vec2 c;
    float r;
  };
  for (MoonSpec m :
       {MoonSpec{{W * 0.82f, H * 0.12f}, W * 0.09f}, MoonSpec{{W * 0.12f, H * 0.7f}, W * 0.06f}}) {
    Planet(r, m.c, m.r, Hex(0xd8f0f0), Hex(0x3a6a78), false, 0);
    // A crater centre can lie 0.85 radii out diagonally and the crater adds up to 0.22, which
    // passes the edge of the moon, so the clip is needed. It is cleared at the end of each turn,
    // before the next moon is drawn.
    r.ClipCircle(m.c, m.r);
    for (int i = 0; i < 5; ++i) {
      Vec2 p = m.c + Vec2{rng.Range(-0.6f, 0.6f), rng.Range(-0.6f, 0.6f)} * m.r;
      float cr = m.r * rng.Range(0.1f, 0.22f);
      r.FillCircle(p, cr, Paint::Solid(Alpha(Hex(0x2a5060), 0.35f)));
      r.FillCircle(p + Vec2{-cr * 0.15f, -cr * 0.15f}, cr * 0.8f,
                   Paint::Solid(Alpha(Hex(0xffffff), 0.08f)));
    }
    r.ClearClip();
  }
  // A curve of distant planet surface along the bottom.
  Vec2 pc{W * 0.5f, H * 1.55f};
  r.FillCircle(pc, H * 0.68f,
               Paint::Radial(pc, H * 0.68f, {{0.9f, Hex(0x0a3a40)}, {1, Hex(0x1a6a70)}}));
  r.FillRing(pc, H * 0.69f, H * 0.68f, Paint::Solid(Alpha(Hex(0x9ff6ff), 0.35f)));
}

void CrystalDusk(Raster& r, uint32_t seed) {
  float W = static_cast<float>(r.Width()), H = static_cast<float>(r.Height());
  Base b;
  b.sky = {{0, Hex(0x2a0a3c)}, {0.5f, Hex(0x7a2266)}, {0.72f, Hex(0xb4466e)}, {1, Hex(0x3a1034)}};
  b.glow = Hex(0xffb0d8);
  b.glowAlpha = 0.18f;
  DrawBase(r, b);
  Rng rng(seed + 5);
  Stars(r, rng, 70, 0.45f, Hex(0xffc0e0));
  // A huge sun low on the horizon.
  Vec2 sun{W * 0.3f, H * 0.7f};
  r.FillCircle(sun, W * 0.4f,
               Paint::Radial(sun, W * 0.4f, Alpha(Hex(0xffd0a0), 0.35f), Alpha(Hex(0xffd0a0), 0)));
  r.FillCircle(sun, W * 0.16f,
               Paint::Linear(sun - Vec2{0, W * 0.16f}, sun + Vec2{0, W * 0.16f}, Hex(0xffe0a8),
                             Hex(0xff7a8a)));
  // Strips in the colour of the sky stop at 0.72 make the sun look sliced. They are slightly wider
  // than the disc and grow from 0.008 W to 0.02 W thick towards the bottom.
  for (int i = 0; i < 4; ++i)
    r.FillRect(sun.x - W * 0.17f, sun.y + W * (0.02f + i * 0.035f), W * 0.34f,
               W * (0.008f + i * 0.004f), Paint::Solid(Hex(0xb4466e)));
  // Crystal spires.
  auto spires = [&](float baseY, float hmin, float hmax, Color c, int n) {
    // Draws from the enclosing generator, so the order of the two calls below is part of the
    // result. Spire feet reach two pixels under baseY, where the ground rectangle that follows
    // each call hides them.
    for (int i = 0; i < n; ++i) {
      float x = (i + rng.Range(0, 1)) * W / n;
      float h = H * rng.Range(hmin, hmax);
      float w = h * rng.Range(0.12f, 0.2f);
      float lean = rng.Range(-0.15f, 0.15f) * h;
      Vec2 tip{x + lean, baseY - h};
      Path s = Path().Polygon({{x - w, baseY + 2},
                               {x - w * 0.8f, baseY - h * 0.8f},
                               tip,
                               {x + w * 0.8f, baseY - h * 0.75f},
                               {x + w, baseY + 2}});
      r.Fill(s, Paint::Solid(c));
      // One facet catches the sunset.
      r.Fill(
          Path().Polygon(
              {{x - w * 0.8f, baseY - h * 0.8f}, tip, {x, baseY + 2}, {x - w, baseY + 2}}),
          Paint::Linear(tip, {x, baseY}, Alpha(Hex(0xff9ad0), 0.35f), Alpha(Hex(0xff9ad0), 0.05f)));
    }
  };
  spires(H * 0.8f, 0.08f, 0.18f, Hex(0x4a1a52), 9);
  r.FillRect(0, H * 0.8f, W, H * 0.2f, Paint::Solid(Hex(0x3a1242)));
  // The near row comes after the first ground band, so its spires overlap that band and the far
  // row.
  spires(H * 0.93f, 0.1f, 0.26f, Hex(0x260a30), 6);
  r.FillRect(0, H * 0.93f, W, H * 0.07f, Paint::Solid(Hex(0x1e0826)));
}

void GlowMarsh(Raster& r, uint32_t seed) {
  float W = static_cast<float>(r.Width()), H = static_cast<float>(r.Height());
  Base b;
  b.sky = {{0, Hex(0x03140c)}, {0.55f, Hex(0x0f3a22)}, {1, Hex(0x061a10)}};
  b.glow = Hex(0xb8ff9a);
  b.glowAlpha = 0.16f;
  DrawBase(r, b);
  Rng rng(seed + 9);
  Stars(r, rng, 90, 0.6f, Hex(0xd0ffb0));
  Planet(r, {W * 0.78f, H * 0.16f}, W * 0.2f, Hex(0xe8d27a), Hex(0x5a3a12), false, 2.2f);
  // Rolling alien hills dotted with glowing pods.
  for (int li = 0; li < 2; ++li) {
    float y = H * (0.72f + li * 0.12f);
    Color c = li == 0 ? Hex(0x0d2e1c) : Hex(0x071a10);
    r.Fill(Ridge(W, H, y, H * 0.05f, 2.2f, seed + li * 7), Paint::Solid(c));
    for (int i = 0; i < 7 + li * 3; ++i) {
      float x = rng.Range(0, W);
      // Repeats the arguments of the Ridge call above, then sinks the stalk by 0.02 H so that its
      // foot is buried in the hill.
      float gy = RidgeY(W, x, y, H * 0.05f, 2.2f, seed + li * 7) + H * 0.02f;
      // Stalks on the nearer hill are twice as long, and its pods 1.6 times as large.
      float stalk = H * rng.Range(0.02f, 0.05f) * (1 + li);
      Vec2 pod{x, gy - stalk};
      float pr = W * rng.Range(0.008f, 0.014f) * (1 + li * 0.6f);
      r.Line({x, gy}, pod, pr * 0.4f, Paint::Solid(c));
      r.FillCircle(pod, pr * 5,
                   Paint::Radial(pod, pr * 5, Alpha(Hex(0x7aff8a), 0.3f), Alpha(Hex(0x7aff8a), 0)),
                   Blend::Add);
      r.FillCircle(pod, pr, Paint::Solid(Hex(0xc8ffa8)));
    }
  }
}

void Gingham(Raster& r, uint32_t) {
  float W = static_cast<float>(r.Width());
  Base b;
  b.sky = {{0, Hex(0x7a141e)}, {1, Hex(0x5a0e16)}};
  b.glow = Hex(0xffd0b0);
  b.glowAlpha = 0.2f;
  // Woven checks: a band each way, darker where they cross. Each band depends on one axis
  // only, so both are tabulated.
  float cell = W / 6.5f;
  auto bands = [&](int n) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) {
      float f = (i + 0.5f) / cell;
      f -= std::floor(f);
      // The second call has its edges reversed, which turns it into a falling ramp: 1 up to f =
      // 0.48 and 0 from 0.5. Together they mark the first half of each cell, with soft sides.
      v[i] = Smooth(0.0f, 0.02f, f) * Smooth(0.5f, 0.48f, f);
    }
    return v;
  };
  // One entry per pixel column and row. The pattern indexes these without a bounds check, so they
  // must be sized from the raster that DrawBase fills.
  std::vector<float> bx = bands(r.Width()), by = bands(r.Height());
  Color cream = Hex(0xf0d8c8);
  b.pattern = [bx, by, cream](Vec2 q, Color c) {
    int x = static_cast<int>(q.x), y = static_cast<int>(q.y);
    float sx = bx[x], sy = by[y];
    // Three tones result: neither band gives 32% cream, one band alone leaves the base colour, and
    // a crossing is shaded to 0.82.
    float light = (1 - sx) * (1 - sy);
    Color col = Mix(c, Mix(c, cream, 0.32f), light);
    col = Mix(col, Shade(c, 0.82f), sx * sy);
    // Faint weave: alternate threads a touch lighter.
    float k = (((x >> 1) + (y >> 1)) & 1) ? 1.02f : 0.99f;
    return Color{col.r * k, col.g * k, col.b * k, 1};
  };
  DrawBase(r, b);
}

void Sprinkles(Raster& r, uint32_t seed) {
  float W = static_cast<float>(r.Width()), H = static_cast<float>(r.Height());
  Base b;
  b.sky = {{0, Hex(0x7a2a5e)}, {1, Hex(0x4e1a44)}};
  b.glow = Hex(0xffc8e8);
  b.glowAlpha = 0.22f;
  DrawBase(r, b);
  // Icing drips from the top.
  Path icing;
  icing.MoveTo({-2, -2});
  icing.LineTo({W + 2, -2});
  int drips = 7;
  icing.LineTo({W + 2, H * 0.06f});
  Rng rng(seed + 11);
  // Runs right to left because the outline has already crossed the top and gone down the right
  // side. Counting from 7 to 0 gives eight drips, the outer two centred on the screen edges and
  // half cut off. Each spans 0.9 of the spacing, so neighbours do not overlap.
  for (int i = drips; i >= 0; --i) {
    float x = W * i / drips;
    float len = H * rng.Range(0.05f, 0.14f);
    float w = W / drips * 0.28f;
    icing.LineTo({x + w * 1.6f, H * 0.06f});
    icing.CubicTo({x + w, H * 0.06f}, {x + w, H * 0.06f + len}, {x, H * 0.06f + len});
    icing.CubicTo({x - w, H * 0.06f + len}, {x - w, H * 0.06f}, {x - w * 1.6f, H * 0.06f});
  }
  icing.LineTo({-2, H * 0.06f});
  icing.Close();
  r.Fill(icing, Paint::Linear({0, 0}, {0, H * 0.2f}, Hex(0xa95e8c), Hex(0x8c4474)));
  r.Stroke(icing, W * 0.006f, Paint::Solid(Alpha(Hex(0xffffff), 0.25f)));
  // Sprinkles.
  Color colors[] = {Hex(0xffe066), Hex(0x7ae0ff), Hex(0xffffff),
                    Hex(0x9aff9a), Hex(0xff8ab0), Hex(0xc0a0ff)};
  for (int i = 0; i < 120; ++i) {
    Vec2 p{rng.Range(0, W), rng.Range(H * 0.12f, H)};
    // Half a turn is enough, since a sprinkle drawn from p - d to p + d looks the same when
    // reversed.
    float a = rng.Range(0, eng::kPi);
    float len = W * 0.02f;
    Vec2 d{std::cos(a) * len, std::sin(a) * len};
    r.Line(p - d, p + d, W * 0.011f, Paint::Solid(Alpha(colors[rng.Int(0, 5)], 0.38f)));
  }
}

void Honeycomb(Raster& r, uint32_t seed) {
  float W = static_cast<float>(r.Width());
  Base b;
  b.sky = {{0, Hex(0x3e1e04)}, {0.5f, Hex(0x4e2a06)}, {1, Hex(0x2a1402)}};
  b.glow = Hex(0xffb030);
  b.glowAlpha = 0.15f;
  float size = W / 9;  // hexagon radius
  b.pattern = [=](Vec2 q, Color c) {
    // Pointy-topped hexagons. The containing cell is the nearest centre of the two rows around
    // the point, measured with the hexagon's own distance.
    const float s3 = std::sqrt(3.0f);
    // For size = 60, centres are about 104 apart along a row, rows are 90 apart, and the distance
    // from a centre to a wall is about 52. Odd rows shift by half a column.
    float sx = size * s3, sy = size * 1.5f, apothem = size * s3 * 0.5f;
    int row0 = static_cast<int>(std::floor(q.y / sy));
    float best = 1e9f;
    int cellId = 0;
    for (int row = row0; row <= row0 + 1; ++row) {
      float off = (row & 1) ? sx * 0.5f : 0;
      int col = static_cast<int>(std::floor((q.x - off) / sx + 0.5f));
      float dx = std::fabs(q.x - (col * sx + off)), dy = std::fabs(q.y - row * sy);
      // Hexagon distance: the larger of the distances towards the upright and the slanted walls.
      // It equals the apothem anywhere on the outline, so comparing it picks the right cell even
      // near corners.
      float m = std::max(dx, dx * 0.5f + dy * s3 * 0.5f);
      if (m < best) {
        best = m;
        // Gives each cell a distinct number as long as a row has fewer than 131 columns; at this
        // size a row holds about six.
        cellId = row * 131 + col;
      }
    }
    float edge = (apothem - best) / size;  // 0 on the wall between two cells
    // Reversed edges again: full wall up to 0.04, none from 0.1 on.
    float wall = Smooth(0.1f, 0.04f, edge);
    // The top 24 bits of the hash become a fraction in [0, 1), so each cell keeps one brightness
    // between 0.9 and 1.15.
    float fill = (Hash(static_cast<uint32_t>(cellId) + seed) >> 8) * (1.0f / 16777216.0f);
    float k = 0.9f + fill * 0.25f;
    Color cell{c.r * k, c.g * k, c.b * k, 1};
    return Mix(cell, Shade(c, 1.18f), wall * 0.4f);
  };
  DrawBase(r, b);
  // A honey drip down from the top.
  Rng rng(seed);
  for (int i = 0; i < 3; ++i) {
    float x = W * (0.15f + 0.35f * i + rng.Range(-0.05f, 0.05f));
    float len = static_cast<float>(r.Height()) * rng.Range(0.08f, 0.16f);
    float w = W * 0.035f;
    Path d;
    d.MoveTo({x - w * 2, -2});
    d.LineTo({x + w * 2, -2});
    d.CubicTo({x + w, 0}, {x + w, len - w}, {x + w, len});
    // A cubic reaches three quarters of its control offset, so the drop bulges about 1.05 w below
    // len, close to a half circle.
    d.CubicTo({x + w, len + w * 1.4f}, {x - w, len + w * 1.4f}, {x - w, len});
    d.CubicTo({x - w, len - w}, {x - w, 0}, {x - w * 2, -2});
    d.Close();
    r.Fill(d, Paint::Linear({x - w, 0}, {x + w, 0}, Alpha(Hex(0xc88018), 0.65f),
                            Alpha(Hex(0x8a4a06), 0.65f)));
    r.Line({x - w * 0.4f, len * 0.2f}, {x - w * 0.4f, len * 0.9f}, w * 0.3f,
           Paint::Solid(Alpha(Hex(0xffe0a0), 0.35f)));
  }
}

}  // namespace

const char* BackgroundName(BackgroundTheme theme) {
  switch (theme) {
    case BackgroundTheme::Forest:
      return "forest";
    case BackgroundTheme::Sport1:
      return "sport1";
    case BackgroundTheme::Sport2:
      return "sport2";
    case BackgroundTheme::Sport3:
      return "sport3";
    case BackgroundTheme::Alien1:
      return "alien1";
    case BackgroundTheme::Alien2:
      return "alien2";
    case BackgroundTheme::Alien3:
      return "alien3";
    case BackgroundTheme::Alien4:
      return "alien4";
    case BackgroundTheme::Food1:
      return "food1";
    case BackgroundTheme::Food2:
      return "food2";
    case BackgroundTheme::Food3:
      return "food3";
  }
  // Reached only by a value outside the enumerators, for example one cast from an integer.
  return "background";
}

eng::Image Background(int w, int h, BackgroundTheme theme) {
  // The minimum also keeps the divisions by width and height in the themes away from zero.
  w = std::max(8, w);
  h = std::max(8, h);
  Raster r(w, h);
  // Derived from the enumerator's position, so Alien3 at 6 gets 1102. Reordering the themes would
  // change the pictures of those that use their seed.
  uint32_t seed = 1000 + static_cast<uint32_t>(theme) * 17;
  switch (theme) {
    case BackgroundTheme::Forest:
      Forest(r, seed);
      break;
    case BackgroundTheme::Sport1:
      Stadium(r, seed);
      break;
    case BackgroundTheme::Sport2:
      Pitch(r, seed);
      break;
    case BackgroundTheme::Sport3:
      Arena(r, seed);
      break;
    case BackgroundTheme::Alien1:
      SpaceRinged(r, seed);
      break;
    case BackgroundTheme::Alien2:
      SpaceMoons(r, seed);
      break;
    case BackgroundTheme::Alien3:
      CrystalDusk(r, seed);
      break;
    case BackgroundTheme::Alien4:
      GlowMarsh(r, seed);
      break;
    case BackgroundTheme::Food1:
      Gingham(r, seed);
      break;
    case BackgroundTheme::Food2:
      Sprinkles(r, seed);
      break;
    case BackgroundTheme::Food3:
      Honeycomb(r, seed);
      break;
  }
  return r.ToImage();
}

}  // namespace art
