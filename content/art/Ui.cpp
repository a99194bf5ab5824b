// Interface pieces and effect particles.
#include <algorithm>
#include <cmath>

#include "content/art/Art.h"
#include "content/art/ArtUtil.h"

namespace art {

namespace {
// Paints buttons, panels, banners and small effect sprites from scratch. The functions are
// independent of one another: each raises its size to a small minimum, draws layers from back to
// front on its own Raster and returns the result of ToImage(). Some paint only in white or grey,
// while others derive highlights, shadows and outlines from the caller's colours through Shade.
// WoodChip, Splat and Confetti draw in a unit square that a transform scales up; the rest work
// directly in pixels. Since later layers cover earlier ones, the order of drawing calls decides
// the look.
const Color kWhite = Hex(0xffffff);
}  // namespace

eng::Image Button(int w, int h, Color top, Color bottom) {
  // Zero, negative and tiny sizes become 8, which keeps face and the corner radius positive
  // further down.
  w = std::max(8, w);
  h = std::max(8, h);
  Raster r(w, h);
  float W = static_cast<float>(w), H = static_cast<float>(h);
  // Rounding puts the lip on whole pixels. For a height of 100 it is 10 and the face 90; for the
  // minimum height of 8 the floor of 2 applies and the face is 6.
  float lip = std::max(2.0f, std::round(H * 0.1f));
  float face = H - lip;
  // The cap at half the width stops the corners from overlapping on narrow buttons: a face of 90
  // asks for 34.2, but a width of 40 allows only 20.
  float rad = std::min(face * 0.38f, W * 0.5f);
  // The lip: the button's side, seen below its face.
  r.FillRoundRect(0, lip, W, face, rad, Paint::Solid(Shade(bottom, 0.62f)));
  // The face has the same size as the lip shape but starts higher, so it hides everything except
  // the strip along the bottom. It has to be drawn second.
  r.FillRoundRect(
      0, 0, W, face, rad,
      Paint::Linear({0, 0}, {0, face}, {{0, Shade(top, 1.12f)}, {0.5f, top}, {1, bottom}}));
  // Gloss over the top half and a soft bright rim along the top edge.
  float in = std::max(1.5f, face * 0.07f);
  // The corner radius shrinks by the same inset as the rectangle, so the gloss runs parallel to
  // the button's edge. A radius of 34.2 with an inset of 6.3 gives 27.9.
  r.FillRoundRect(
      in, in, W - in * 2, face * 0.48f, std::max(1.0f, rad - in),
      Paint::Linear({0, in}, {0, in + face * 0.48f}, Alpha(kWhite, 0.38f), Alpha(kWhite, 0.06f)));
  // One gradient does two jobs: the white rim fades out at 40% of the height, then the stroke
  // turns into a dark edge at the bottom.
  r.Stroke(Path().RoundRect(0.75f, 0.75f, W - 1.5f, face - 1.5f, rad - 0.75f),
           std::max(1.0f, H * 0.02f),
           Paint::Linear({0, 0}, {0, face},
                         {{0, Alpha(kWhite, 0.45f)},
                          {0.4f, Alpha(kWhite, 0)},
                          {1, Alpha(Shade(bottom, 0.5f), 0.5f)}}));
  return r.ToImage();
}

eng::Image Panel(int w, int h) {
  w = std::max(8, w);
  h = std::max(8, h);
  Raster r(w, h);
  float W = static_cast<float>(w), H = static_cast<float>(h);
  // The constant 4 keeps small panels visibly rounded. A 400 by 200 panel gets 200 * 0.07 + 4 =
  // 18.
  float rad = std::min(W, H) * 0.07f + 4;
  r.FillRoundRect(
      0, 0, W, H, rad,
      Paint::Linear({0, 0}, {0, H}, Alpha(Hex(0x2c3350), 0.97f), Alpha(Hex(0x1a1e31), 0.97f)));
  // The border stays at 1.5 px until the shorter side exceeds 250, then grows with the panel.
  float b = std::max(1.5f, std::min(W, H) * 0.006f);
  r.Stroke(Path().RoundRect(b * 1.5f, b * 1.5f, W - b * 3, H - b * 3, rad - b * 1.5f), b,
           Paint::Linear({0, 0}, {0, H}, Alpha(kWhite, 0.22f), Alpha(kWhite, 0.07f)));
  // A soft sheen near the top.
  r.FillRoundRect(b * 3, b * 3, W - b * 6, std::min(H * 0.2f, rad * 3), rad - b * 3,
                  Paint::Linear({0, 0}, {0, std::min(H * 0.2f, rad * 3)}, Alpha(kWhite, 0.06f),
                                Alpha(kWhite, 0)));
  return r.ToImage();
}

eng::Image Ring(int size, int thickness) {
  size = std::max(4, size);
  Raster r(size, size);
  float R = size * 0.5f;
  // A thickness of R or more gives an inner radius of zero, so the ring becomes a full disc. The
  // minimum size of 4 keeps R at 2 or above, so the clamp's bounds stay in order.
  float t = std::clamp(static_cast<float>(thickness), 1.0f, R);
  r.FillRing({R, R}, R, R - t, Paint::Solid(kWhite));
  return r.ToImage();
}

eng::Image Banner(int w, int h, Color color) {
  w = std::max(16, w);
  h = std::max(8, h);
  Raster r(w, h);
  float W = static_cast<float>(w), H = static_cast<float>(h);
  // At 400 by 100 the band is 74 high, the tails start 26 down, and the band is inset by 44 at
  // both ends.
  float band = H * 0.74f, drop = H - band;
  float tail = W * 0.17f, inset = W * 0.11f;
  Color tailC = Shade(color, 0.78f), foldC = Shade(color, 0.45f);
  Color ink = Alpha(Shade(color, 0.3f), 0.9f);
  float lw = std::max(1.0f, H * 0.035f);
  // Tails behind the band, notched at their ends.
  for (int side = 0; side < 2; ++side) {
    // Mirrors x for the second pass, so both tails come from one set of coordinates.
    auto X = [&](float x) { return side == 0 ? x : W - x; };
    float y0 = drop;
    // The tail runs on for 0.6 of its length beneath the band, so no gap shows at the join. The
    // last point, pulled inwards at half height, makes the notch.
    Path t = Path().Polygon({{X(lw), y0},
                             {X(inset + tail * 0.6f), y0},
                             {X(inset + tail * 0.6f), H - lw},
                             {X(lw), H - lw},
                             {X(tail * 0.35f), y0 + (H - y0) * 0.5f}});
    // The outline is stroked at double width before the fill. The fill then covers its inner half
    // and leaves a line of width lw outside; the shape's own lw margin keeps that line within the
    // image.
    r.Stroke(t, lw * 2, Paint::Solid(ink));
    r.Fill(t, Paint::Linear({0, y0}, {0, H}, Shade(tailC, 1.1f), Shade(tailC, 0.85f)));
    // The fold where the tail tucks under the band.
    Path f = Path().Polygon(
        {{X(inset), band}, {X(inset + tail * 0.6f), band}, {X(inset + tail * 0.6f), H - lw}});
    r.Fill(f, Paint::Solid(foldC));
  }
  Path main;
  main.RoundRect(inset, lw, W - inset * 2, band - lw, H * 0.06f);
  r.Stroke(main, lw * 2, Paint::Solid(ink));
  r.Fill(main, Paint::Linear({0, 0}, {0, band},
                             {{0, Shade(color, 1.25f)}, {0.45f, color}, {1, Shade(color, 0.8f)}}));
  // Stitched borders and a shine along the top.
  float sy0 = lw + band * 0.12f, sy1 = band - band * 0.12f;
  for (float y : {sy0, sy1}) {
    // Dashes are half a step long, so dashes and gaps match: 6 px each at a height of 100. The
    // loop stops short of the end so that the last dash stays on the band.
    for (float x = inset + H * 0.15f; x < W - inset - H * 0.15f; x += H * 0.12f)
      r.Line({x, y}, {x + H * 0.06f, y}, std::max(1.0f, H * 0.025f),
             Paint::Solid(Alpha(Shade(color, 1.5f), 0.6f)));
  }
  r.FillRect(inset + H * 0.08f, lw * 1.8f, W - inset * 2 - H * 0.16f, band * 0.16f,
             Paint::Linear({0, lw}, {0, lw + band * 0.16f}, Alpha(kWhite, 0.3f), Alpha(kWhite, 0)));
  return r.ToImage();
}

eng::Image Glow(int size) {
  size = std::max(4, size);
  Raster r(size, size);
  float R = size * 0.5f;
  // Close to a gaussian so overlapping glows blend smoothly.
  std::vector<eng::GradientStop> stops;
  for (int i = 0; i <= 8; ++i) {
    float t = i / 8.0f;
    // The factor 1 - t * t brings the glow to exactly zero at the rim, where the exponential alone
    // would leave about 0.05 and show a disc edge. Halfway out the alpha is about 0.35.
    stops.push_back({t, Alpha(kWhite, std::exp(-t * t * 3.0f) * (1 - t * t))});
  }
  r.FillCircle({R, R}, R, Paint::Radial({R, R}, R, stops));
  return r.ToImage();
}

eng::Image WoodChip(Color wood, int size) {
  size = std::max(4, size);
  Raster r(size, size);
  float S = static_cast<float>(size);
  // From here on, positions and line widths are fractions of the image size, so a width of 0.07
  // means 7% of it.
  r.SetTransform(Affine::Scale(S, S));
  // A torn chip of wood: an irregular shard with its split face lit and grain along it.
  Path chip = Path().Polygon({{0.08f, 0.6f},
                              {0.3f, 0.3f},
                              {0.5f, 0.34f},
                              {0.64f, 0.16f},
                              {0.94f, 0.22f},
                              {0.8f, 0.42f},
                              {0.86f, 0.5f},
                              {0.5f, 0.72f},
                              {0.3f, 0.86f}});
  r.Stroke(chip, 0.07f, Paint::Solid(Alpha(Shade(wood, 0.35f), 0.9f)));
  r.Fill(chip, Paint::Solid(Shade(wood, 0.7f)));
  // The first six points repeat the chip's outline, then the path returns higher up. The darker
  // strip left uncovered below reads as the chip's thickness.
  Path face = Path().Polygon({{0.08f, 0.6f},
                              {0.3f, 0.3f},
                              {0.5f, 0.34f},
                              {0.64f, 0.16f},
                              {0.94f, 0.22f},
                              {0.8f, 0.42f},
                              {0.48f, 0.58f},
                              {0.26f, 0.7f}});
  r.Fill(face, Paint::Linear({0.3f, 0.25f}, {0.6f, 0.65f}, Shade(wood, 1.2f), wood));
  r.Line({0.2f, 0.6f}, {0.78f, 0.3f}, 0.025f, Paint::Solid(Alpha(Shade(wood, 0.6f), 0.55f)));
  r.Line({0.34f, 0.56f}, {0.6f, 0.42f}, 0.02f, Paint::Solid(Alpha(Shade(wood, 0.6f), 0.45f)));
  return r.ToImage();
}

eng::Image Spark(int size) {
  size = std::max(4, size);
  Raster r(size, size);
  float S = static_cast<float>(size);
  Vec2 c{S * 0.5f, S * 0.5f};
  r.FillCircle(
      c, S * 0.5f,
      Paint::Radial(
          c, S * 0.5f,
          {{0, Alpha(kWhite, 0.6f)}, {0.4f, Alpha(kWhite, 0.15f)}, {1, Alpha(kWhite, 0)}}));
  // Four-pointed star with concave sides.
  Path star;
  // The control points sit close to the centre and pull the sides inwards. At size 100 the middle
  // of a side lies 15.5 px from the centre on both axes, against 24 for a straight edge.
  float a = S * 0.48f, b = S * 0.07f;
  star.MoveTo({c.x, c.y - a});
  star.QuadTo({c.x + b, c.y - b}, {c.x + a, c.y});
  star.QuadTo({c.x + b, c.y + b}, {c.x, c.y + a});
  star.QuadTo({c.x - b, c.y + b}, {c.x - a, c.y});
  star.QuadTo({c.x - b, c.y - b}, {c.x, c.y - a});
  star.Close();
  r.Fill(star, Paint::Solid(kWhite));
  return r.ToImage();
}

eng::Image Splat(Color color, int size) {
  size = std::max(8, size);
  Raster r(size, size);
  float S = static_cast<float>(size);
  r.SetTransform(Affine::Scale(S, S));
  Vec2 c{0.5f, 0.5f};
  // A wobbly blob with a few droplets flung out.
  std::vector<Vec2> pts;
  for (int i = 0; i < 48; ++i) {
    float a = 2 * eng::kPi * i / 48;
    // Both waves repeat a whole number of times per turn, so the outline meets itself without a
    // step. The radius stays between 0.23 and 0.37.
    float rad = 0.3f + 0.045f * std::sin(a * 5 + 0.7f) + 0.025f * std::sin(a * 9 + 2.1f);
    pts.push_back(Polar(c, rad, a));
  }
  Path blob = Path().Polygon(pts);
  Color dark = Shade(color, 0.6f);
  r.Fill(blob, Paint::Radial({0.42f, 0.4f}, 0.42f, Shade(color, 1.15f), dark));
  struct Drop {
    float a, d, rad;
  };
  // The table is fixed, so the droplets sit alike in every splat. The furthest reaches 0.445 from
  // the centre, inside the 0.5 available.
  for (Drop dr : {Drop{0.3f, 0.38f, 0.06f}, Drop{1.9f, 0.4f, 0.045f}, Drop{3.4f, 0.37f, 0.065f},
                  Drop{4.6f, 0.41f, 0.035f}, Drop{5.5f, 0.37f, 0.045f}}) {
    Vec2 p = Polar(c, dr.d, dr.a);
    r.FillCircle(p, dr.rad, Paint::Solid(Shade(color, 0.85f)));
  }
  r.FillEllipse({0.4f, 0.38f}, 0.08f, 0.05f, Paint::Solid(Alpha(kWhite, 0.5f)));
  return r.ToImage();
}

eng::Image Confetti(int size) {
  size = std::max(4, size);
  Raster r(size, size);
  float S = static_cast<float>(size);
  // The rotation comes before the scaling because its pivot is given in unit coordinates. The
  // strip's corners lie under 0.4 from that pivot, so turning it cannot push them out of the
  // image.
  r.SetTransform(Affine::RotateAbout(0.35f, {0.5f, 0.5f}).Then(Affine::Scale(S, S)));
  // A paper strip with a slight curl: brighter on one half.
  r.FillRoundRect(0.16f, 0.3f, 0.68f, 0.4f, 0.06f,
                  Paint::Linear({0.16f, 0}, {0.84f, 0},
                                {{0, Hex(0xe6e6e6)}, {0.45f, kWhite}, {1, Hex(0xbdbdbd)}}));
  return r.ToImage();
}

}  // namespace art
