// Knives: a blade profile, a guard, a handle and a pommel, all driven by KnifeDesign data.
#include <algorithm>
#include <cmath>

#include "content/art/Art.h"
#include "content/art/ArtUtil.h"

namespace art {

namespace {

// Turns a KnifeDesign into a picture and supplies the designs themselves. Knife works out the
// layout in pixels, then paints from back to front: handle, pommel, blade, guard and optional gem.
// MakeProfile samples the blade's two edges, and DrawBlade builds its outline, shading and grooves
// from those samples. Blade and handle are painted on scratch rasters so that Blend::Atop can trim
// the decoration to their shape. KnifeCatalogue joins the hand-made designs with ones generated
// from seeds. The colour here is the ink shared by the outlines.
const Color kOutline = Hex(0x24140c, 0.92f);

// The three lists run in parallel and must have equal lengths, because the drawing code uses one
// index for them all. Widths and heights are in pixels.
struct Profile {
  // Left and right blade edges per sample, from the tip (index 0) to the guard.
  std::vector<float> left, right, y;
  // Chooses the shading in DrawBlade: two faces with a central ridge, or a spine with one bevel.
  bool doubleEdged = false;
  bool flatTop = false;  // cleavers end in an edge, not a point
  // A pixel height in the picture, not a fraction. The negative default means there is no such
  // line, and DrawBlade tests for a value above zero.
  float yokote = -1;     // tanto: height of the line where the point starts
};

// Rises quickly and then levels off: with p = 2, half way along gives 0.75. Clamping makes it stay
// at 1 once the ramp is over and keeps the base of the power from going negative.
inline float EaseOut(float u, float p) {
  u = Clamp01(u);
  return 1 - std::pow(1 - u, p);
}

// Blade outline in pixels: x relative to the knife's centre line, y from the tip down.
Profile MakeProfile(BladeShape shape, float bw, float tipY, float baseY) {
  // 64 steps need 65 samples, so that both the tip at t = 0 and the base at t = 1 are included.
  const int n = 64;
  Profile p;
  p.left.resize(n + 1);
  p.right.resize(n + 1);
  p.y.resize(n + 1);
  for (int i = 0; i <= n; ++i) {
    float t = static_cast<float>(i) / n;
    p.y[i] = Lerp(tipY, baseY, t);
    // Edges are measured in units of bw, which is about half the blade's width. Each case must
    // leave l no greater than r, or the outline would cross itself.
    float l = 0, r = 0;
    switch (shape) {
      case BladeShape::Classic: {
        float tipX = -0.45f * bw;
        // The back reaches full width within the first 16% of the length, while the cutting edge
        // takes 72%. That difference makes the curved belly, with the point set towards the back.
        l = Lerp(tipX, -0.85f * bw, EaseOut(t / 0.16f, 2));
        r = Lerp(tipX, 0.85f * bw, EaseOut(t / 0.72f, 2.4f));
        break;
      }
      case BladeShape::Hunter: {
        // Clip point: the spine dips in a concave curve before the tip.
        float tipX = -0.2f * bw;
        float clip = Smooth(0.0f, 0.3f, t);
        // Squaring the ramp holds the spine near the tip for longer before it moves out, which
        // makes the dip concave.
        l = Lerp(tipX, -0.85f * bw, clip * clip);
        r = Lerp(tipX, 0.9f * bw, EaseOut(t / 0.65f, 2.2f));
        // Saw teeth along the back.
        if (t > 0.38f && t < 0.74f) {
          // Maps this stretch of the back to 0 to 6, one unit per tooth. The fractional part grows
          // and then drops to zero, which gives the saw shape: at t = 0.41, k is 0.5 and the edge
          // is pushed out by 0.08 bw. Each tooth gets only about four samples, so a smaller n
          // would blunt them.
          float k = (t - 0.38f) / 0.36f * 6;
          l -= (k - std::floor(k)) * 0.16f * bw;
        }
        break;
      }
      case BladeShape::Dagger: {
        float h = 0.78f * bw * std::pow(EaseOut(t / 0.92f, 1.6f), 0.9f);
        // Narrows the blade slightly towards the guard, from 0.78 bw to 0.70 bw at the base.
        h = std::min(h, 0.78f * bw - 0.08f * bw * Smooth(0.85f, 1.0f, t));
        l = -h;
        r = h;
        p.doubleEdged = true;
        break;
      }
      case BladeShape::Leaf: {
        // The sine's angle runs from 0.02 pi to 0.68 pi, so it stays positive and the fractional
        // power is defined. The widest point comes where the angle is half of pi, at t of about
        // 0.73.
        float h = bw * std::pow(std::sin(eng::kPi * (0.02f + 0.66f * t)), 0.75f);
        h = std::max(h, 0.42f * bw * Smooth(0.6f, 1.0f, t));
        l = -h;
        r = h;
        p.doubleEdged = true;
        break;
      }
      case BladeShape::Needle: {
        // The constant 0.02 bw keeps the tip from shrinking to zero width; the base reaches 0.5
        // bw.
        float h = 0.48f * bw * std::pow(t, 0.85f) + 0.02f * bw;
        l = -h;
        r = h;
        p.doubleEdged = true;
        break;
      }
      case BladeShape::Wavy: {
        float h = 0.62f * bw * std::pow(EaseOut(t / 0.9f, 1.5f), 0.9f);
        // Sways the centre line through two and a quarter waves. The two fades remove the sway at
        // the tip and near the guard, so the blade starts and ends on the centre line. Both edges
        // move by the same amount, which leaves the width unchanged.
        float c = std::sin(t * eng::kPi * 4.5f) * 0.2f * bw * Smooth(0.08f, 0.3f, t) *
                  (1 - Smooth(0.8f, 1.0f, t));
        l = c - h;
        r = c + h;
        p.doubleEdged = true;
        break;
      }
      case BladeShape::Broad: {
        float tipX = -0.75f * bw;
        l = Lerp(tipX, -0.9f * bw, EaseOut(t / 0.1f, 2));
        r = Lerp(tipX, 1.05f * bw, EaseOut(t / 0.8f, 2.8f));
        break;
      }
      case BladeShape::Cleaver: {
        l = -1.0f * bw;
        // At t = 0 the edges are already 2.05 bw apart, so the outline closes with a straight top.
        // The right side then tapers to 1.0 bw at the guard.
        r = 1.05f * bw - 0.05f * bw * t;
        p.flatTop = true;
        break;
      }
      case BladeShape::Tanto: {
        const float k = 0.2f;
        l = -0.8f * bw;
        // Within the first fifth the cutting edge crosses from the spine to full width, and below
        // that it runs straight. At t = 0 both edges meet, which makes the point.
        r = t < k ? Lerp(-0.8f * bw, 0.8f * bw, std::pow(t / k, 0.8f)) : 0.8f * bw;
        // Uses the same k as the edge above, so the line sits exactly where the slanted point
        // ends. Change them together.
        p.yokote = Lerp(tipY, baseY, k);
        break;
      }
      case BladeShape::Curved: {
        // The whole blade bows to the right and sweeps back to the handle.
        float c = 0.55f * bw * std::pow(1 - t, 1.6f) - 0.05f * bw;
        float h = 0.72f * bw * EaseOut(t / 0.6f, 2.0f) + 0.02f * bw;
        // Gives the back 0.8 of the half width and the cutting edge the whole of it, so the belly
        // is fuller.
        l = c - h * 0.8f;
        r = c + h;
        break;
      }
    }
    p.left[i] = l;
    p.right[i] = r;
  }
  return p;
}

// Goes down the right edge and back up the left, which makes one closed ring. Joining both edges
// from the top would cross the blade. A positive inset pulls each side in by that many pixels.
Path ProfilePath(const Profile& p, float cx, float inset = 0) {
  std::vector<Vec2> pts;
  size_t n = p.y.size();
  for (size_t i = 0; i < n; ++i) pts.push_back({cx + p.right[i] - inset, p.y[i]});
  // The test reads i before lowering it, so the loop visits n - 1 down to 0 and stops without
  // wrapping the unsigned index.
  for (size_t i = n; i-- > 0;) pts.push_back({cx + p.left[i] + inset, p.y[i]});
  return Path().Polygon(pts);
}

// Stroke the outline under a part, then fill the part: every part gets its own ink line.
void Inked(Raster& r, const Path& shape, const Paint& fill, float ink) {
  // Doubled because the fill covers the inner half of the stroke, leaving one ink width outside.
  r.Stroke(shape, ink * 2, Paint::Solid(kOutline));
  r.Fill(shape, fill);
}

void DrawBlade(Raster& r, const KnifeDesign& d, const Profile& p, float cx, float ink) {
  // On this scratch raster the blade is the only thing painted, so Atop trims each later layer to
  // the blade. Drawn straight onto r, those layers would also mark the handle and pommel.
  Raster b(r.Width(), r.Height());
  Path outline = ProfilePath(p, cx);
  // The widest reach of each side, used for gradients and for lines that cross the blade. The
  // profile must not be empty, since the result is dereferenced.
  float minX = cx + *std::min_element(p.left.begin(), p.left.end());
  float maxX = cx + *std::max_element(p.right.begin(), p.right.end());
  Color light = Shade(d.bladeColor, 1.12f), dark = Shade(d.bladeColor, 0.72f);
  b.Fill(outline,
         Paint::Linear({minX, 0}, {maxX, 0},
                       {{0, light}, {0.5f, d.bladeColor}, {1, Shade(d.bladeColor, 0.85f)}}));
  size_t n = p.y.size();
  if (p.doubleEdged) {
    // Light falls on the left face; the right face is in shade; a crisp ridge between.
    std::vector<Vec2> right;
    // The shaded face is closed by going down the middle of the two edges and back up the right
    // one. Using the midpoint lets the ridge follow blades that sway.
    for (size_t i = 0; i < n; ++i) right.push_back({cx + (p.left[i] + p.right[i]) * 0.5f, p.y[i]});
    for (size_t i = n; i-- > 0;) right.push_back({cx + p.right[i], p.y[i]});
    b.Fill(Path().Polygon(right), Paint::Solid(Alpha(dark, 0.75f)), eng::FillRule::NonZero,
           Blend::Atop);
    Path ridge;
    ridge.MoveTo({cx + (p.left[0] + p.right[0]) * 0.5f, p.y[0]});
    for (size_t i = 1; i < n; ++i) ridge.LineTo({cx + (p.left[i] + p.right[i]) * 0.5f, p.y[i]});
    // At least one pixel wide, so the ridge doesn't fade on small pictures: with ink at 1 the
    // formula alone would give 0.6.
    b.Stroke(ridge, std::max(1.0f, ink * 0.6f), Paint::Solid(Alpha(Shade(light, 1.3f), 0.8f)),
             Blend::Atop);
    // Bright edges on both sides.
    for (int side = 0; side < 2; ++side) {
      Path e;
      for (size_t i = 0; i < n; ++i) {
        // Moves the line in so that most of it lands on the blade rather than being trimmed at the
        // rim. The left edge is drawn stronger to match the lit face.
        float x = side == 0 ? p.left[i] + ink * 0.9f : p.right[i] - ink * 0.9f;
        Vec2 q{cx + x, p.y[i]};
        if (i == 0)
          e.MoveTo(q);
        else
          e.LineTo(q);
      }
      b.Stroke(e, ink * 1.1f, Paint::Solid(Alpha(d.edgeColor, side == 0 ? 0.95f : 0.6f)),
               Blend::Atop);
    }
  } else {
    // Spine in shade, the ground bevel along the edge bright.
    std::vector<Vec2> bevel;
    for (size_t i = 0; i < n; ++i) {
      float w = p.right[i] - p.left[i];
      // The bevel takes 36% of the local width, so it narrows together with the blade towards the
      // tip.
      bevel.push_back({cx + p.right[i] - w * 0.36f, p.y[i]});
    }
    // Goes one pixel past the edge so that the bevel covers the soft rim pixels too; Atop cuts off
    // the excess.
    for (size_t i = n; i-- > 0;) bevel.push_back({cx + p.right[i] + 1, p.y[i]});
    b.Fill(Path().Polygon(bevel),
           Paint::Linear({cx, 0}, {maxX, 0}, Alpha(d.edgeColor, 0.55f), Alpha(d.edgeColor, 1)),
           eng::FillRule::NonZero, Blend::Atop);
    Path bevelLine;
    for (size_t i = 0; i < n; ++i) {
      float w = p.right[i] - p.left[i];
      Vec2 q{cx + p.right[i] - w * 0.36f, p.y[i]};
      if (i == 0)
        bevelLine.MoveTo(q);
      else
        bevelLine.LineTo(q);
    }
    b.Stroke(bevelLine, std::max(1.0f, ink * 0.5f), Paint::Solid(Alpha(dark, 0.6f)), Blend::Atop);
    // Spine shade.
    Path spine;
    for (size_t i = 0; i < n; ++i) {
      Vec2 q{cx + p.left[i] + ink * 0.9f, p.y[i]};
      if (i == 0)
        spine.MoveTo(q);
      else
        spine.LineTo(q);
    }
    b.Stroke(spine, ink * 1.6f, Paint::Solid(Alpha(dark, 0.55f)), Blend::Atop);
    // Fuller: a groove along the back of longer blades.
    if (d.blade == BladeShape::Classic || d.blade == BladeShape::Hunter ||
        d.blade == BladeShape::Curved) {
      // With 65 samples this is index 26 up to, but not including, 59, so the groove starts well
      // below the tip and stops short of the guard.
      size_t i0 = n * 40 / 100, i1 = n * 92 / 100;
      Path groove;
      for (size_t i = i0; i < i1; ++i) {
        float w = p.right[i] - p.left[i];
        Vec2 q{cx + p.left[i] + w * 0.3f, p.y[i]};
        if (i == i0)
          groove.MoveTo(q);
        else
          groove.LineTo(q);
      }
      // Takes 12% of the blade's width near the guard and keeps that for the whole groove, with a
      // floor of 1.5 pixels.
      float gw = std::max(1.5f, (p.right[i1] - p.left[i1]) * 0.12f);
      // The light copy is shifted right and painted first. The dark groove then covers all but a
      // thin strip, which looks like a lit lip.
      b.Stroke(groove.Transformed(eng::Affine::Translate(gw * 0.3f, 0)), gw,
               Paint::Solid(Alpha(Hex(0xffffff), 0.45f)), Blend::Atop);
      b.Stroke(groove, gw, Paint::Solid(Alpha(dark, 0.7f)), Blend::Atop);
    }
    if (p.yokote > 0) {
      b.Line({minX, p.yokote}, {maxX, p.yokote}, std::max(1.0f, ink * 0.6f),
             Paint::Solid(Alpha(dark, 0.8f)), Blend::Atop);
    }
  }
  // A glint across the blade.
  float top = p.y.front(), bottom = p.y.back();
  float gy = Lerp(top, bottom, 0.3f);
  // A slanted band whose height is 6% of the blade's length. It starts two pixels outside both
  // sides so that its ends never show on the blade.
  Path glint = Path().Polygon({{minX - 2, gy + (maxX - minX) * 0.5f},
                               {maxX + 2, gy - (maxX - minX) * 0.2f},
                               {maxX + 2, gy - (maxX - minX) * 0.2f + (bottom - top) * 0.06f},
                               {minX - 2, gy + (maxX - minX) * 0.5f + (bottom - top) * 0.06f}});
  b.Fill(glint, Paint::Solid(Alpha(Hex(0xffffff), 0.28f)), eng::FillRule::NonZero, Blend::Atop);
  // The ink goes on the target before the finished blade is laid over it, so its inner half is
  // hidden. In the other order it would cover the bright edges.
  r.Stroke(outline, ink * 2, Paint::Solid(kOutline));
  r.Draw(b);
}

// The value hw is half the grip's width. The seed affects just the wood grain of the Plain
// pattern.
void DrawHandle(Raster& r, const KnifeDesign& d, float cx, float y0, float y1, float hw, float ink,
                uint32_t seed) {
  // A scratch raster again, so that patterns can overshoot the grip and still be trimmed to its
  // shape.
  Raster h(r.Width(), r.Height());
  float x0 = cx - hw, x1 = cx + hw;
  float len = y1 - y0;
  // A slight waist makes it read as something to hold.
  Path shape;
  shape.MoveTo({x0, y0});
  shape.LineTo({x1, y0});
  // The control points lie 12% of hw inside the straight side, and the end flares 5% outside it.
  // The left side mirrors this.
  shape.CubicTo({x1 - hw * 0.12f, y0 + len * 0.35f}, {x1 - hw * 0.12f, y0 + len * 0.6f},
                {x1 + hw * 0.05f, y1});
  shape.LineTo({x0 - hw * 0.05f, y1});
  shape.CubicTo({x0 + hw * 0.12f, y0 + len * 0.6f}, {x0 + hw * 0.12f, y0 + len * 0.35f}, {x0, y0});
  shape.Close();
  // The base colour must come before the patterns, because Atop needs painted pixels to land on.
  h.Fill(shape, Paint::Solid(d.handleColor));
  Color acc = d.accentColor;
  switch (d.pattern) {
    case HandlePattern::Plain: {
      // Wood grain: a few wavy darker lines.
      Rng rng(seed);
      for (int i = 0; i < 4; ++i) {
        // The lines sit near 18, 40, 62 and 84% of the width. Each shifts by at most 5%, so they
        // keep their order.
        float x = Lerp(x0, x1, 0.18f + 0.22f * i + rng.Range(-0.05f, 0.05f));
        Path g;
        g.MoveTo({x, y0});
        float amp = hw * rng.Range(0.05f, 0.12f);
        g.CubicTo({x + amp, y0 + len * 0.3f}, {x - amp, y0 + len * 0.6f}, {x + amp * 0.5f, y1});
        h.Stroke(g, std::max(1.0f, hw * 0.07f), Paint::Solid(Alpha(acc, 0.45f)), Blend::Atop);
      }
      break;
    }
    case HandlePattern::Wrapped: {
      // Cord wrapped round the grip: overlapping diagonal bands.
      int turns = 6;
      float step = len / turns;
      // Starts one turn early and ends one late, so the slanted bands also fill the top and bottom
      // of the grip.
      for (int i = -1; i <= turns; ++i) {
        float y = y0 + step * (i + 0.5f);
        // Two bands per turn with opposite slopes give the crossed look. Each is outlined before
        // it is filled, so the later one appears to lie over the earlier.
        for (int dir = -1; dir <= 1; dir += 2) {
          Path band = Path().Polygon({{x0 - 2, y - dir * step * 0.35f},
                                      {x1 + 2, y + dir * step * 0.35f},
                                      {x1 + 2, y + dir * step * 0.35f + step * 0.32f},
                                      {x0 - 2, y - dir * step * 0.35f + step * 0.32f}});
          h.Stroke(band, ink * 1.2f, Paint::Solid(Alpha(Shade(acc, 0.5f), 0.8f)), Blend::Atop);
          h.Fill(band, Paint::Solid(acc), eng::FillRule::NonZero, Blend::Atop);
        }
      }
      break;
    }
    case HandlePattern::Rings: {
      int rings = 4;
      for (int i = 0; i < rings; ++i) {
        // The half step centres each ring in its quarter of the grip, at 12.5, 37.5, 62.5 and
        // 87.5% of the length. Each is 14% of the length high.
        float y = y0 + len * (i + 0.5f) / rings;
        float bh = len * 0.07f;
        h.FillRect(x0 - 2, y - bh, hw * 2 + 4, bh * 2,
                   Paint::Linear({0, y - bh}, {0, y + bh}, Shade(acc, 1.25f), Shade(acc, 0.7f)),
                   Blend::Atop);
      }
      break;
    }
    case HandlePattern::Rivets: {
      // Two scales held by rivets, with a liner showing down the middle.
      h.Line({cx, y0}, {cx, y1}, std::max(1.0f, hw * 0.1f),
             Paint::Solid(Alpha(Shade(acc, 0.6f), 0.5f)), Blend::Atop);
      for (int i = 0; i < 3; ++i) {
        // Places the rivets at 20, 50 and 80% of the length, evenly about the middle.
        Vec2 p{cx, y0 + len * (0.2f + 0.3f * i)};
        float rr = hw * 0.3f;
        // A slightly larger dark disc underneath leaves a thin shadow ring round the rivet.
        h.FillCircle(p, rr * 1.15f, Paint::Solid(Alpha(Hex(0x000000), 0.35f)), Blend::Atop);
        h.FillCircle(p, rr,
                     Paint::Radial(p + Vec2{-rr * 0.3f, -rr * 0.3f}, rr * 1.3f, Shade(acc, 1.4f),
                                   Shade(acc, 0.6f)),
                     Blend::Atop);
      }
      break;
    }
    case HandlePattern::Stripes: {
      int stripes = 7;
      float step = len / stripes;
      for (int i = -1; i <= stripes; ++i) {
        float y = y0 + step * i;
        // Each stripe is half a step thick, leaving equal space between stripes, and climbs 0.6 of
        // a step from left to right. The extra ones at both ends fill the corners.
        h.Fill(Path().Polygon({{x0 - 2, y},
                               {x1 + 2, y - step * 0.6f},
                               {x1 + 2, y - step * 0.1f},
                               {x0 - 2, y + step * 0.5f}}),
               Paint::Solid(acc), eng::FillRule::NonZero, Blend::Atop);
      }
      break;
    }
    case HandlePattern::Diamonds: {
      // Knurled grip: criss-cross grooves.
      float step = hw * 0.55f;
      // Begins and ends a full grip length outside, because each line drops by the grip's width as
      // it crosses and would otherwise leave bare corners.
      for (float y = y0 - len; y < y1 + len; y += step) {
        h.Line({x0 - 2, y}, {x1 + 2, y + hw * 2}, std::max(1.0f, hw * 0.12f),
               Paint::Solid(Alpha(acc, 0.8f)), Blend::Atop);
        h.Line({x0 - 2, y + hw * 2}, {x1 + 2, y}, std::max(1.0f, hw * 0.12f),
               Paint::Solid(Alpha(acc, 0.8f)), Blend::Atop);
      }
      break;
    }
  }
  // Round it: shade both sides, highlight left of centre.
  h.Fill(shape,
         Paint::Linear({x0, 0}, {x1, 0},
                       {{0, Alpha(Hex(0x000000), 0.35f)},
                        {0.3f, Alpha(Hex(0xffffff), 0.22f)},
                        {0.45f, Alpha(Hex(0xffffff), 0.0f)},
                        {1, Alpha(Hex(0x000000), 0.45f)}}),
         eng::FillRule::NonZero, Blend::Atop);
  // The handle is composited last for the same reason as the blade: it hides the inner half of the
  // ink line.
  r.Stroke(shape, ink * 2, Paint::Solid(kOutline));
  r.Draw(h);
}

// The box only positions the gradient and doesn't limit the shape. The gradient runs from the top
// left to a point 30% across and one full height below the box, so the light falls at a slant. A
// box from (0, 0) to (10, 4) ends it at (3, 8).
void MetalPaint(Raster& r, const Path& shape, Color base, float x0, float x1, float y0, float y1,
                float ink) {
  Inked(r, shape,
        Paint::Linear({x0, y0}, {x1 * 0.3f + x0 * 0.7f, y1 + (y1 - y0)},
                      {{0, Shade(base, 1.45f)}, {0.45f, base}, {1, Shade(base, 0.6f)}}),
        ink);
}

void DrawGuard(Raster& r, const KnifeDesign& d, float cx, float y0, float y1, float W, float bw,
               float ink) {
  Color g = d.guardColor;
  float gh = y1 - y0;
  switch (d.guard) {
    case GuardShape::Bolster: {
      // Follows the blade's width but never drops below 0.26 W, so it stays wider than the handle,
      // whose half width is 0.2 W. At normal width bw is 0.4 W, which gives 0.36 W.
      float hw = std::max(bw * 0.9f, W * 0.26f);
      Path p;
      p.RoundRect(cx - hw, y0, hw * 2, gh, gh * 0.35f);
      MetalPaint(r, p, g, cx - hw, cx + hw, y0, y1, ink);
      break;
    }
    case GuardShape::Bar: {
      // Stops 1.2 ink short of the picture's side, which leaves room for the one ink width that
      // shows outside the bar.
      float hw = W * 0.5f - ink * 1.2f;
      Path p;
      p.RoundRect(cx - hw, y0, hw * 2, gh, gh * 0.5f);
      MetalPaint(r, p, g, cx - hw, cx + hw, y0, y1, ink);
      r.Line({cx - hw + gh * 0.5f, y0 + gh * 0.3f}, {cx + hw - gh * 0.5f, y0 + gh * 0.3f},
             std::max(1.0f, gh * 0.18f), Paint::Solid(Alpha(Hex(0xffffff), 0.5f)));
      break;
    }
    case GuardShape::Cross: {
      // Quillons that sweep up towards the blade, ending in little balls.
      float hw = W * 0.5f - ink * 1.2f - gh * 0.45f;
      Path p;
      float mid = (y0 + y1) * 0.5f;
      // The arm ends sit above the middle of the guard while the curves sag in between, which
      // gives the upward sweep.
      p.MoveTo({cx - hw, mid - gh * 0.9f});
      p.QuadTo({cx - hw * 0.5f, y1 + gh * 0.1f}, {cx, y1});
      p.QuadTo({cx + hw * 0.5f, y1 + gh * 0.1f}, {cx + hw, mid - gh * 0.9f});
      p.LineTo({cx + hw, mid - gh * 0.2f});
      p.QuadTo({cx + hw * 0.5f, y0 + gh * 0.25f}, {cx, y0});
      p.QuadTo({cx - hw * 0.5f, y0 + gh * 0.25f}, {cx - hw, mid - gh * 0.2f});
      p.Close();
      // The gradient's box starts one guard height higher because the arm ends rise above y0.
      MetalPaint(r, p, g, cx - hw, cx + hw, y0 - gh, y1, ink);
      for (float sx : {-1.0f, 1.0f}) {
        Vec2 b{cx + sx * hw, mid - gh * 0.6f};
        // Drawn after the arms so that the balls cover their blunt ends.
        Path ball = Path().Circle(b, gh * 0.45f);
        MetalPaint(r, ball, g, b.x - gh * 0.5f, b.x + gh * 0.5f, b.y - gh * 0.5f, b.y + gh * 0.5f,
                   ink);
      }
      break;
    }
    case GuardShape::Disc: {
      float hw = W * 0.42f;
      Path p = Path().Ellipse({cx, (y0 + y1) * 0.5f}, hw, gh * 0.6f);
      MetalPaint(r, p, g, cx - hw, cx + hw, y0, y1, ink);
      break;
    }
  }
}

void DrawGem(Raster& r, Vec2 at, float rad, Color c, float ink) {
  // A square standing on its corner, with rad as the distance from the centre to each corner.
  Path g = Path().Polygon(
      {{at.x, at.y - rad}, {at.x + rad, at.y}, {at.x, at.y + rad}, {at.x - rad, at.y}});
  Inked(r, g,
        Paint::Radial(at + Vec2{-rad * 0.3f, -rad * 0.3f}, rad * 1.4f, Shade(c, 1.5f),
                      Shade(c, 0.55f)),
        ink * 0.7f);
  // A pale triangle over the upper half suggests a cut facet.
  r.Fill(Path().Polygon({{at.x, at.y - rad},
                         {at.x + rad * 0.45f, at.y},
                         {at.x, at.y},
                         {at.x - rad * 0.45f, at.y}}),
         Paint::Solid(Alpha(Hex(0xffffff), 0.35f)));
  r.FillCircle(at + Vec2{-rad * 0.25f, -rad * 0.3f}, rad * 0.16f,
               Paint::Solid(Alpha(Hex(0xffffff), 0.9f)));
}

}  // namespace

// Keeps the width at the height divided by 4.5, with a floor of 4: a height of 90 gives 20.
int KnifeWidthFor(int height) { return std::max(4, static_cast<int>(std::lround(height / 4.5f))); }

eng::Image Knife(const KnifeDesign& d, int height) {
  // Must come before the width is computed, since the width depends on it. The smallest picture is
  // 4 by 16.
  height = std::max(16, height);
  int width = KnifeWidthFor(height);
  Raster r(width, height);
  float H = static_cast<float>(height), W = static_cast<float>(width);
  // The line grows with the picture but never gets thinner than one pixel, a floor that holds up
  // to a height of about 117.
  float ink = std::max(1.0f, H * 0.0085f);
  float cx = W * 0.5f;
  // Half the blade's width in pixels. Clamping the design's factor keeps it between 0.2 W and 0.46
  // W.
  float bw = W * 0.4f * std::clamp(d.bladeWidth, 0.5f, 1.15f);
  float tipY = ink;
  float bladeEnd = H * std::clamp(d.bladeLength, 0.35f, 0.7f);
  float gh = H * 0.045f;
  float pommelR = W * 0.2f;
  // The handle ends 0.3 of the pommel's radius above the pommel's centre, so the pommel, painted
  // next, covers its end.
  float handleEnd = H - ink - pommelR * 1.3f;
  float hw = W * 0.2f;

  // Handle and pommel sit behind the guard.
  uint32_t seed = 3;
  // Mixes each byte of the name into the seed, so the grain depends on the name. The cast keeps
  // bytes above 127 from turning negative where char is signed. An empty name leaves the seed at
  // 3.
  for (char ch : d.name) seed = Hash(seed ^ static_cast<uint8_t>(ch));
  DrawHandle(r, d, cx, bladeEnd + gh * 0.5f, handleEnd, hw, ink, seed);
  // Puts the centre one radius and one ink width above the bottom, so the outline just fits in the
  // picture.
  Vec2 pc{cx, H - ink - pommelR};
  Path pommel;
  pommel.Ellipse(pc, pommelR * 1.05f, pommelR);
  MetalPaint(r, pommel, d.accentColor, pc.x - pommelR, pc.x + pommelR, pc.y - pommelR,
             pc.y + pommelR, ink);
  r.FillCircle(pc + Vec2{-pommelR * 0.35f, -pommelR * 0.35f}, pommelR * 0.22f,
               Paint::Solid(Alpha(Hex(0xffffff), 0.7f)));

  // The blade runs to the middle of the guard, where the handle also starts. The guard is painted
  // over both and hides the joint.
  Profile p = MakeProfile(d.blade, bw, tipY, bladeEnd + gh * 0.5f);
  DrawBlade(r, d, p, cx, ink);
  DrawGuard(r, d, cx, bladeEnd, bladeEnd + gh, W, bw, ink);
  // Comes after the guard so that it lies on top. A radius of 0.75 gh makes it stand out a little
  // above and below the guard band.
  if (d.gem) DrawGem(r, {cx, bladeEnd + gh * 0.5f}, gh * 0.75f, d.gemColor, ink);
  return r.ToImage();
}

// ---- Designs ---------------------------------------------------------------------------------

KnifeDesign DefaultKnife() {
  // Sets just the name; everything else keeps the values KnifeDesign starts with.
  KnifeDesign d;
  d.name = "Trusty";
  return d;
}

namespace {

// Five colours of the same type follow each other in the order blade, edge, guard, handle, accent,
// so the compiler won't catch two that are swapped.
KnifeDesign Design(const char* name, BladeShape blade, GuardShape guard, HandlePattern pattern,
                   uint32_t bladeRgb, uint32_t edgeRgb, uint32_t guardRgb, uint32_t handleRgb,
                   uint32_t accentRgb, float length = 0.56f, float width = 1.0f, int gemRgb = -1) {
  KnifeDesign d;
  d.name = name;
  d.blade = blade;
  d.guard = guard;
  d.pattern = pattern;
  d.bladeColor = Hex(bladeRgb);
  d.edgeColor = Hex(edgeRgb);
  d.guardColor = Hex(guardRgb);
  d.handleColor = Hex(handleRgb);
  d.accentColor = Hex(accentRgb);
  d.bladeLength = length;
  d.bladeWidth = width;
  // Negative means no gem. Zero can't serve for that because it is a valid colour, black.
  if (gemRgb >= 0) {
    d.gem = true;
    d.gemColor = Hex(static_cast<uint32_t>(gemRgb));
  }
  return d;
}

}  // namespace

std::vector<KnifeDesign> KnifeCatalogueDesigns() {
  using B = BladeShape;
  using G = GuardShape;
  using P = HandlePattern;
  // The numbers after the colours are length, width and gem colour. A gem therefore needs length
  // and width written out, even at their defaults. List order is the order callers receive.
  return {
      DefaultKnife(),
      Design("Kitchen", B::Broad, G::Bolster, P::Rivets, 0xd5dbe2, 0xffffff, 0xb9c0c8, 0x2b2b30,
             0xc9ced6, 0.58f, 1.05f),
      Design("Dagger", B::Dagger, G::Cross, P::Wrapped, 0xc8ced6, 0xffffff, 0xc99a3a, 0x5a2c18,
             0x8e3b1f, 0.56f, 1.0f),
      Design("Hunter", B::Hunter, G::Bar, P::Rings, 0xbfc6cf, 0xf4f7fa, 0x8a6a4a, 0x6e4324,
             0x2e2218, 0.56f),
      Design("Tanto", B::Tanto, G::Disc, P::Wrapped, 0xd9dde3, 0xffffff, 0x2a2a2a, 0x1d1d24,
             0xd7d7e0, 0.58f, 0.95f),
      Design("Cleaver", B::Cleaver, G::Bolster, P::Rivets, 0xaeb6c0, 0xeef2f6, 0x8d949e, 0x7a3f1e,
             0xd8dde3, 0.5f, 1.1f),
      Design("Kris", B::Wavy, G::Cross, P::Diamonds, 0xb8b0a0, 0xfff7e0, 0xe0b040, 0x4a2a5a,
             0xe0b040, 0.58f, 1.0f, 0x2bd3ff),
      Design("Leaf", B::Leaf, G::Bar, P::Stripes, 0x9fd8a8, 0xe9fff0, 0x3d8f52, 0x2f5f3a, 0x9ad36a,
             0.56f, 1.0f),
      Design("Needle", B::Needle, G::Disc, P::Rings, 0xdde3ea, 0xffffff, 0x7d5fd0, 0x2d2450,
             0xb39af0, 0.6f, 0.9f),
      Design("Scimitar", B::Curved, G::Cross, P::Wrapped, 0xe4e8ec, 0xffffff, 0xd4a534, 0x7e1e2a,
             0xf0c850, 0.58f, 1.0f, 0xe0203a),
      Design("Ruby", B::Dagger, G::Bar, P::Diamonds, 0xe8485a, 0xffc0c8, 0xf2c14e, 0x5e1320,
             0xf2c14e, 0.56f, 1.0f, 0xff2848),
      Design("Frost", B::Leaf, G::Cross, P::Rings, 0xa8e4ff, 0xf0fcff, 0xe8f6ff, 0x2e6fa8, 0xdaf2ff,
             0.57f, 1.0f, 0x7fe8ff),
      Design("Ember", B::Classic, G::Bar, P::Stripes, 0xff8a3d, 0xffe08a, 0x3a2a2a, 0x2a1a1a,
             0xff5a1f, 0.56f),
      Design("Gold", B::Classic, G::Cross, P::Rivets, 0xf5c842, 0xfff4b8, 0xfff0a0, 0x8a5a14,
             0xffe27a, 0.56f, 1.0f, 0x36d07a),
      Design("Shadow", B::Tanto, G::Bar, P::Diamonds, 0x4a4f5c, 0x9aa4b8, 0x2c2f38, 0x17181d,
             0x6b7285, 0.58f),
      Design("Candy", B::Broad, G::Disc, P::Stripes, 0xff9ad0, 0xfff0fa, 0xffffff, 0xffffff,
             0xff4f9a, 0.56f),
  };
}

KnifeDesign ProceduralKnifeDesign(uint32_t seed) {
  // Unsigned multiplication wraps round, which is well defined, and spreads neighbouring seeds far
  // apart. The draws below share one stream, so adding or moving one changes the later picks for
  // the same seed.
  Rng rng(seed * 2654435761u + 17);
  KnifeDesign d;
  d.name = "Knife " + std::to_string(seed);
  // The bounds match the shapes drawn above: ten blades, four guards and six patterns. A new
  // enumerator is not picked until its bound is raised.
  d.blade = static_cast<BladeShape>(rng.Int(0, 9));
  d.guard = static_cast<GuardShape>(rng.Int(0, 3));
  d.pattern = static_cast<HandlePattern>(rng.Int(0, 5));
  // Handles are wood, dark leather or one bold colour; accents are a metal or a lighter
  // relative of the handle, so the parts agree with each other.
  static const Color kMetals[] = {Hex(0xb9c0c8), Hex(0xe0b040), Hex(0xc87f3a), Hex(0x3a3d45),
                                  Hex(0xe8eef4)};
  float hue = rng.Unit();
  int material = rng.Int(0, 9);
  // Out of ten equally likely values, three give wood, two leather and five a bold colour.
  if (material < 3)
    d.handleColor = Hsv(rng.Range(0.04f, 0.09f), rng.Range(0.55f, 0.75f), rng.Range(0.35f, 0.6f));
  else if (material < 5)
    d.handleColor = Hsv(hue, rng.Range(0.1f, 0.3f), rng.Range(0.12f, 0.22f));
  else
    d.handleColor = Hsv(hue, rng.Range(0.55f, 0.8f), rng.Range(0.45f, 0.75f));
  // Half the accents come from the metal list; the others stay within 0.06 of the shared hue.
  d.accentColor = rng.Unit() < 0.5f ? kMetals[rng.Int(0, 4)]
                                    : Hsv(hue + rng.Range(-0.06f, 0.06f), rng.Range(0.3f, 0.6f),
                                          rng.Range(0.8f, 0.97f));
  d.guardColor = rng.Unit() < 0.7f ? kMetals[rng.Int(0, 4)] : d.accentColor;
  // About a third of the blades pick up the shared hue; the rest are nearly grey with a fixed cool
  // tint.
  bool tinted = rng.Unit() < 0.35f;
  d.bladeColor =
      tinted ? Hsv(hue + rng.Range(-0.05f, 0.05f), rng.Range(0.3f, 0.55f), rng.Range(0.8f, 0.95f))
             : Hsv(0.58f, rng.Range(0.03f, 0.09f), rng.Range(0.78f, 0.9f));
  d.edgeColor = Shade(d.bladeColor, 1.75f);
  // Both ranges lie inside the limits that Knife clamps to, so the values are used unchanged.
  d.bladeLength = rng.Range(0.52f, 0.6f);
  d.bladeWidth = rng.Range(0.9f, 1.08f);
  d.gem = rng.Unit() < 0.3f;
  // Chosen even when there is no gem; Knife reads it only if gem is set.
  d.gemColor = Hsv(rng.Unit(), 0.75f, 0.95f);
  return d;
}

// The count is a minimum: the 16 hand-made designs are returned even when fewer are asked for. A
// count of 20 adds seeds 1 to 4 at indexes 16 to 19. Adding a hand-made design therefore moves the
// generated ones to later indexes.
std::vector<KnifeDesign> KnifeCatalogue(size_t count) {
  std::vector<KnifeDesign> all = KnifeCatalogueDesigns();
  for (uint32_t seed = 1; all.size() < count; ++seed) all.push_back(ProceduralKnifeDesign(seed));
  return all;
}

}  // namespace art
