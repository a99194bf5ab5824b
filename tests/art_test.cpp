// The rasterizer's coverage and blending, and the shape of the generated pictures.
#include "content/art/Art.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

#include "platform/gfx/Raster.h"

namespace {

using eng::Paint;
using eng::Path;
using eng::Raster;
using eng::Vec2;

// Each pixel adds its alpha from 0 to 1, so the total is a covered area in pixels that can be
// compared with a geometric area. Two full pixels and one half-covered pixel give 2.5.
double AlphaSum(const Raster& r) {
  double s = 0;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) s += r.Alpha(x, y);
  return s;
}

// The same measure for finished pictures. Alpha is the fourth byte of each RGBA group, hence the
// start at 3 and the step of 4, and dividing by 255 brings it back to pixel units.
double AlphaSum(const eng::Image& im) {
  double s = 0;
  for (size_t i = 3; i < im.rgba.size(); i += 4) s += im.rgba[i] / 255.0;
  return s;
}

// Opaque paint on an empty canvas leaves alpha equal to coverage, which is what lets the tests
// below read Alpha() as coverage. With a translucent paint the area sums would shrink.
const Paint kWhite = Paint::Solid({1, 1, 1, 1});

// ---- Rasterizer ------------------------------------------------------------------------------

TEST(Raster, FilledCircleAreaMatchesPiRSquared) {
  struct Case {
    Vec2 c;
    float r;
  };
  // Small and large, pixel-centred and not, and one hanging off the canvas corner.
  for (Case k : {Case{{32, 32}, 3.5f}, Case{{40.3f, 39.7f}, 11.2f}, Case{{100, 100}, 50.25f},
                 Case{{128.5f, 127.25f}, 120}}) {
    // A new canvas for each case, because AlphaSum would otherwise include the previous circle.
    Raster r(256, 256);
    r.FillCircle(k.c, k.r, kWhite);
    double expected = eng::kPi * k.r * k.r;
    // The fixed half pixel matters for small circles and the 0.4% for large ones: radius 3.5 has
    // area 38.5 and a tolerance of about 0.65, radius 120 has area 45239 and a tolerance of about
    // 181.
    EXPECT_NEAR(AlphaSum(r), expected, expected * 0.004 + 0.5) << "radius " << k.r;
  }
  Raster corner(64, 64);
  corner.FillCircle({0, 0}, 40, kWhite);
  // Centred on the canvas corner, only the quadrant with positive x and y is visible. The radius
  // of 40 stays within the 64 pixel canvas, so no other border cuts into it.
  double quarter = eng::kPi * 40 * 40 / 4;
  EXPECT_NEAR(AlphaSum(corner), quarter, quarter * 0.004);
}

TEST(Raster, AxisAlignedRectangleEdgesAreExact) {
  Raster r(32, 32);
  r.FillRect(4, 6, 10, 7, kWhite);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The arguments are x, y, width and height, and the far edges are exclusive: columns 4 to 13
      // and rows 6 to 12 are filled. The comparison is exact because whole-pixel edges leave no
      // partial coverage.
      bool inside = x >= 4 && x < 14 && y >= 6 && y < 13;
      ASSERT_EQ(r.Alpha(x, y), inside ? 1.0f : 0.0f) << x << "," << y;
    }
  eng::Image im = r.ToImage();
  EXPECT_EQ(im.At(4, 6)[3], 255);
  EXPECT_EQ(im.At(3, 6)[3], 0);

  // Half-pixel edges give exactly half coverage; the corner a quarter.
  Raster h(16, 16);
  // The rectangle spans x 2.5 to 7.5 and y 3.5 to 7.5. Columns 2 and 7 and row 3 are each half
  // covered, and pixel (2, 3) gets 0.5 * 0.5 = 0.25.
  h.FillRect(2.5f, 3.5f, 5, 4, kWhite);
  EXPECT_FLOAT_EQ(h.Alpha(2, 5), 0.5f);
  EXPECT_FLOAT_EQ(h.Alpha(7, 5), 0.5f);
  EXPECT_FLOAT_EQ(h.Alpha(4, 3), 0.5f);
  EXPECT_FLOAT_EQ(h.Alpha(2, 3), 0.25f);
  EXPECT_FLOAT_EQ(h.Alpha(4, 5), 1.0f);
}

TEST(Raster, ShapesPartlyOffCanvasAreClippedNotDistorted) {
  // The left part of the edges lies outside: the winding they carry must still count.
  Raster r(40, 20);
  r.Fill(Path().Polygon({{-30, 2}, {10, 2}, {10, 12}, {-30, 12}}), kWhite);
  EXPECT_FLOAT_EQ(r.Alpha(0, 5), 1.0f);
  EXPECT_FLOAT_EQ(r.Alpha(9, 5), 1.0f);
  EXPECT_FLOAT_EQ(r.Alpha(10, 5), 0.0f);
  // Of the 40 wide polygon only x 0 to 10 and y 2 to 12 are on the canvas, which is 100 pixels.
  EXPECT_DOUBLE_EQ(AlphaSum(r), 10.0 * 10.0);
  // A slanted edge crossing the left border keeps its slope inside the canvas.
  Raster s(20, 20);
  // The slanted edge from (-10, 0) to (10, 20) meets the left border at y = 10. What remains
  // visible is a right triangle with both legs 10 long, so 50 pixels. Clamping the outside corner
  // to the border instead would change the slope and the area.
  s.Fill(Path().Polygon({{-10, 0}, {10, 20}, {-10, 20}}), kWhite);
  EXPECT_NEAR(AlphaSum(s), 10 * 10 / 2.0, 1e-3);
  // Entirely off canvas draws nothing.
  Raster o(10, 10);
  // These miss the canvas by more than their radius, one to the left (x -34 to -26) and one below
  // (y 36 to 44).
  o.FillCircle({-30, 5}, 4, kWhite);
  o.FillCircle({5, 40}, 4, kWhite);
  EXPECT_EQ(AlphaSum(o), 0.0);
}

TEST(Raster, AntiAliasedEdgesHaveIntermediateAlpha) {
  Raster r(64, 64);
  r.FillCircle({32, 32}, 20, kWhite);
  int partial = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float a = r.Alpha(x, y);
      // Distance is measured from the pixel's centre, hence the half-pixel offsets.
      float d = std::hypot(x + 0.5f - 32, y + 0.5f - 32);
      // No point of a pixel is more than about 0.71 from its centre, so the margin of 0.8 on
      // either side of radius 20 leaves only pixels that are wholly inside or wholly outside.
      if (d < 19.2f) {
        ASSERT_FLOAT_EQ(a, 1.0f);
      }
      if (d > 20.8f) {
        ASSERT_FLOAT_EQ(a, 0.0f);
      }
      if (a > 0.05f && a < 0.95f) {
        ++partial;
        // Coverage falls off with distance across the edge.
        EXPECT_NEAR(a, 20.5f - d, 0.3f);
      }
    }
  EXPECT_GT(partial, 60);  // the whole rim, not a few stray pixels
}

TEST(Raster, HolesUnderBothFillRules) {
  Raster nz(40, 40), eo(40, 40);
  nz.FillRing({20, 20}, 15, 8, kWhite);
  // A point in the inner circle is enclosed twice, an even count, so this rule leaves it empty
  // without regard to the direction of the circles.
  eo.Fill(Path().Circle({20, 20}, 15).Circle({20, 20}, 8), kWhite, eng::FillRule::EvenOdd);
  for (Raster* r : {&nz, &eo}) {
    EXPECT_FLOAT_EQ(r->Alpha(20, 20), 0.0f);
    // This pixel is about 11.5 above the centre, between the radii 8 and 15, so it lies in the
    // solid band.
    EXPECT_FLOAT_EQ(r->Alpha(20, 8), 1.0f);
    EXPECT_NEAR(AlphaSum(*r), eng::kPi * (15 * 15 - 8 * 8), 3.0);
  }
  // Same-direction overlap stays solid under non-zero.
  Raster two(40, 40);
  two.Fill(Path().Circle({20, 20}, 15).Circle({20, 20}, 8), kWhite);
  EXPECT_FLOAT_EQ(two.Alpha(20, 20), 1.0f);
}

TEST(Raster, StrokesHaveTheirWidthAndRoundCaps) {
  Raster r(60, 30);
  r.Line({10, 15}, {50, 15}, 6, kWhite);
  // Summing one column measures the stroke's thickness, even where an edge covers pixels partly.
  // Column 30 is far from both caps.
  double column = 0;
  for (int y = 0; y < 30; ++y) column += r.Alpha(30, y);
  EXPECT_NEAR(column, 6.0, 0.05);
  // Round caps reach half the width past the ends and no further.
  EXPECT_GT(r.Alpha(8, 15), 0.9f);
  // The left cap ends at x = 10 - 3 = 7, so a pixel spanning 5 to 6 must stay exactly empty.
  EXPECT_EQ(r.Alpha(5, 15), 0.0f);
  double area = AlphaSum(r);
  // A 40 by 6 body plus two half discs of radius 3, which together make one disc of area 9 pi:
  // about 268.3.
  double expected = 40 * 6 + eng::kPi * 9;
  EXPECT_NEAR(area, expected, expected * 0.01);
  // Crossing strokes do not add up to more than full coverage.
  Raster x(40, 40);
  // Both lines are subpaths of one Stroke call, so their overlap at (20, 20) is resolved within a
  // single path.
  x.Stroke(Path().MoveTo({5, 20}).LineTo({35, 20}).MoveTo({20, 5}).LineTo({20, 35}), 4, kWhite);
  EXPECT_FLOAT_EQ(x.Alpha(20, 20), 1.0f);
}

TEST(Raster, BlendModes) {
  Raster r(4, 1);
  // Opaque blue is the common base, and each blend mode below then changes one pixel of its own.
  r.FillAll(Paint::Solid({0, 0, 1, 1}));
  r.FillRect(0, 0, 1, 1, Paint::Solid({1, 0, 0, 0.5f}));                    // over
  r.FillRect(1, 0, 1, 1, Paint::Solid({1, 1, 1, 1}), eng::Blend::Erase);    // cut out
  r.FillRect(2, 0, 1, 1, Paint::Solid({1, 0, 0, 0.25f}), eng::Blend::Add);  // brighten
  // Half-opaque red over opaque blue: red is 1 * 0.5 + 0 * 0.5 and blue 0 * 0.5 + 1 * 0.5, while
  // alpha stays 0.5 + 1 * 0.5 = 1.
  eng::Color over = r.Pixel(0, 0);
  EXPECT_NEAR(over.r, 0.5f, 1e-5f);
  EXPECT_NEAR(over.b, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(over.a, 1.0f);
  EXPECT_FLOAT_EQ(r.Alpha(1, 0), 0.0f);
  // Add contributes 1 * 0.25 of red and leaves the blue beneath at full strength, where normal
  // blending would have dimmed it to 0.75.
  EXPECT_NEAR(r.Pixel(2, 0).r, 0.25f, 1e-5f);
  EXPECT_NEAR(r.Pixel(2, 0).b, 1.0f, 1e-5f);

  // Atop only paints where something is, and keeps its alpha.
  Raster a(2, 1);
  a.FillRect(0, 0, 1, 1, Paint::Solid({0, 1, 0, 0.5f}));
  a.FillAll(Paint::Solid({1, 0, 0, 1}), eng::Blend::Atop);
  EXPECT_FLOAT_EQ(a.Alpha(0, 0), 0.5f);
  // Pixel() reports the colour without alpha multiplied in: red reads 1 although the alpha is 0.5.
  EXPECT_NEAR(a.Pixel(0, 0).r, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(a.Alpha(1, 0), 0.0f);
}

TEST(Raster, GradientsAndClip) {
  Raster r(101, 1);
  // The end points sit on the centres of the first and last pixel, so pixel 0 samples the gradient
  // at 0, pixel 50 at exactly (50.5 - 0.5) / 100 = 0.5 and pixel 100 at 1.
  r.FillAll(Paint::Linear({0.5f, 0}, {100.5f, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}));
  EXPECT_NEAR(r.Pixel(0, 0).r, 0.0f, 0.002f);
  EXPECT_NEAR(r.Pixel(50, 0).r, 0.5f, 0.002f);
  EXPECT_NEAR(r.Pixel(100, 0).r, 1.0f, 0.002f);

  Raster c(40, 40);
  c.ClipCircle({20, 20}, 10);
  c.FillAll(kWhite);
  // FillAll reaches the whole canvas, so the area left is that of the clip circle alone, about 314
  // pixels.
  EXPECT_NEAR(AlphaSum(c), eng::kPi * 100, 2.0);
  EXPECT_FLOAT_EQ(c.Alpha(0, 0), 0.0f);
  // The corner was still empty after the clipped fill, so painting it now proves that the clip is
  // really gone.
  c.ClearClip();
  c.FillRect(0, 0, 2, 2, kWhite);
  EXPECT_FLOAT_EQ(c.Alpha(0, 0), 1.0f);
}

TEST(Raster, ToImageRoundTripsStraightAlpha) {
  Raster r(2, 1);
  r.FillRect(0, 0, 1, 1, Paint::Solid({1, 0.5f, 0, 0.5f}));
  eng::Image im = r.ToImage();
  // Colour stays the paint's colour even though the pixel is half transparent.
  EXPECT_EQ(im.At(0, 0)[0], 255);
  // 0.5 * 255 is 127.5, so either neighbouring byte is accepted. Colour left multiplied by alpha
  // would give about 64 here.
  EXPECT_NEAR(im.At(0, 0)[1], 128, 1);
  EXPECT_EQ(im.At(0, 0)[2], 0);
  EXPECT_NEAR(im.At(0, 0)[3], 128, 1);
  EXPECT_EQ(im.At(1, 0)[3], 0);
}

// ---- Pictures --------------------------------------------------------------------------------

std::vector<art::WheelStyle> AllWheels() {
  // The loop picks up further boss wheels as soon as kBossWheelCount grows, so the tests using
  // this list cover them without changes.
  std::vector<art::WheelStyle> all{art::WheelStyle::Wood(), art::WheelStyle::BlueWood()};
  for (int i = 0; i < art::kBossWheelCount; ++i) all.push_back(art::WheelStyle::Boss(i));
  return all;
}

TEST(ArtWheel, FillsItsCircleExactly) {
  const int size = 128;
  // The disc is centred at (R, R) and touches all four sides of the picture.
  const float R = size * 0.5f;
  for (const auto& style : AllWheels()) {
    // Failures inside the loop name the wheel by number: kind 1 with boss 3 shows as 13.
    SCOPED_TRACE(static_cast<int>(style.kind) * 10 + style.boss);
    eng::Image w = art::Wheel(style, size);
    ASSERT_EQ(w.width, size);
    ASSERT_EQ(w.height, size);
    EXPECT_EQ(w.At(size / 2, size / 2)[3], 255);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        float d = std::hypot(x + 0.5f - R, y + 0.5f - R);
        if (d > R + 0.75f) {
          ASSERT_EQ(w.At(x, y)[3], 0) << x << "," << y;
        }
        // The inner margin is wider than the outer one, leaving room for a softly drawn rim while
        // everything further in must be fully opaque.
        if (d < R - 1.5f) {
          ASSERT_EQ(w.At(x, y)[3], 255) << x << "," << y;
        }
      }
    // Sprite bounds are the collision circle: the covered area is the disc's.
    EXPECT_NEAR(AlphaSum(w), eng::kPi * R * R, eng::kPi * R * R * 0.01);
  }
}

TEST(ArtWheel, StylesAreDistinct) {
  std::set<std::vector<uint8_t>> seen;
  // The set compares whole pixel buffers, so two wheels with identical pictures collapse into one
  // entry and the size comes up short.
  for (const auto& style : AllWheels()) seen.insert(art::Wheel(style, 64).rgba);
  EXPECT_EQ(seen.size(), AllWheels().size());
  // The seed changes the cracks and grain, not just nothing.
  EXPECT_NE(art::Wheel(art::WheelStyle::Wood(1), 64).rgba,
            art::Wheel(art::WheelStyle::Wood(2), 64).rgba);
  // Boss indices wrap instead of failing.
  EXPECT_EQ(art::Wheel(art::WheelStyle::Boss(art::kBossWheelCount), 64).rgba,
            art::Wheel(art::WheelStyle::Boss(0), 64).rgba);
}

struct Extent {
  // All bounds are inclusive. With no matching pixel top stays -1, and left starts huge so that
  // the first match always lowers it.
  int top = -1, bottom = -1, left = 1 << 30, right = -1;
};

// The threshold of 64 out of 255 ignores faint anti-aliased fringes. Rows are scanned downwards,
// so the first match fixes top and the last one leaves bottom, while left and right need min and
// max across rows.
Extent Opaque(const eng::Image& im, int threshold = 64) {
  Extent e;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      if (im.At(x, y)[3] >= threshold) {
        if (e.top < 0) e.top = y;
        e.bottom = y;
        e.left = std::min(e.left, x);
        e.right = std::max(e.right, x);
      }
  return e;
}

TEST(ArtKnife, TallWithTipAtTopAndHandleAtBottom) {
  const int height = 256;
  for (const auto& d : art::KnifeCatalogue(40)) {
    SCOPED_TRACE(d.name);
    eng::Image k = art::Knife(d, height);
    ASSERT_EQ(k.height, height);
    EXPECT_EQ(k.width, art::KnifeWidthFor(height));
    // At height 256 the ratio allows widths of 56 to 58, which absorbs rounding to whole pixels.
    EXPECT_NEAR(static_cast<float>(k.height) / k.width, 4.5f, 0.1f);
    Extent e = Opaque(k);
    EXPECT_LE(e.top, 1);              // the tip touches the top edge
    EXPECT_GE(e.bottom, height - 2);  // the pommel the bottom edge
    // Near the top only the narrow point is drawn.
    int topWidth = 0;
    // Each comparison adds 0 or 1, giving the number of visible pixels in the fourth row.
    for (int x = 0; x < k.width; ++x) topWidth += k.At(x, 3)[3] >= 64;
    if (d.blade != art::BladeShape::Cleaver) {
      EXPECT_LT(topWidth, k.width / 2) << "no point";
    }
    // The blade is light metal-ish, the handle at the bottom is something else.
    int bladeRow = height / 4, handleRow = height * 3 / 4;
    // Only alpha is read here: the middle column must be nearly solid at row 64 and again at row
    // 192.
    EXPECT_GT(k.At(k.width / 2, bladeRow)[3], 200);
    EXPECT_GT(k.At(k.width / 2, handleRow)[3], 200);
  }
}

TEST(ArtKnife, CatalogueGrowsWithDistinctDesigns) {
  auto hand = art::KnifeCatalogueDesigns();
  // An assertion rather than an expectation, because front() below needs a non-empty list.
  ASSERT_GE(hand.size(), 13u);
  EXPECT_EQ(hand.front().name, art::DefaultKnife().name);
  auto all = art::KnifeCatalogue(80);
  ASSERT_EQ(all.size(), 80u);
  // Asking for fewer knives than there are hand-made designs still returns all of those.
  EXPECT_EQ(art::KnifeCatalogue(1).size(), hand.size());
  std::set<std::string> names;
  std::set<std::vector<uint8_t>> pictures;
  for (const auto& d : all) {
    names.insert(d.name);
    pictures.insert(art::Knife(d, 48).rgba);
  }
  // Names and pictures are checked apart, since two designs could differ in name and still draw
  // the same.
  EXPECT_EQ(names.size(), all.size());
  EXPECT_EQ(pictures.size(), all.size());
  EXPECT_EQ(art::ProceduralKnifeDesign(9).name, art::ProceduralKnifeDesign(9).name);
}

TEST(ArtIcons, WhiteGlyphsExceptTheColouredOnes) {
  // The cast relies on the icon values running from 0 to kIconCount - 1 without gaps.
  for (int i = 0; i < art::kIconCount; ++i) {
    auto kind = static_cast<art::IconKind>(i);
    SCOPED_TRACE(art::IconName(kind));
    eng::Image icon = art::Icon(kind, 96);
    ASSERT_EQ(icon.width, 96);
    double cover = AlphaSum(icon) / (96.0 * 96.0);
    EXPECT_GT(cover, 0.08);  // a glyph, not a speck
    EXPECT_LT(cover, 0.8);   // nor a filled square
    EXPECT_EQ(icon.At(0, 0)[3], 0);
    bool coloured = kind == art::IconKind::AppleSmall || kind == art::IconKind::Heart;
    int nonWhite = 0;
    // Only pixels more than half opaque are judged. A white pixel passes both channel tests, while
    // a red one is caught by its low green value.
    for (size_t p = 0; p < icon.rgba.size(); p += 4)
      if (icon.rgba[p + 3] > 128 && (icon.rgba[p] < 240 || icon.rgba[p + 1] < 240)) ++nonWhite;
    if (coloured)
      EXPECT_GT(nonWhite, 500);
    else
      EXPECT_EQ(nonWhite, 0);
  }
}

TEST(ArtBackground, OpaqueAndDistinctThemes) {
  std::vector<std::array<double, 3>> means;
  for (int i = 0; i < art::kBackgroundCount; ++i) {
    auto theme = static_cast<art::BackgroundTheme>(i);
    SCOPED_TRACE(art::BackgroundName(theme));
    eng::Image bg = art::Background(90, 160, theme);
    ASSERT_EQ(bg.width, 90);
    ASSERT_EQ(bg.height, 160);
    std::array<double, 3> m{0, 0, 0};
    // Opacity is checked while the channels are summed, and dividing by the 14400 pixels below
    // gives a mean colour on the 0 to 255 scale.
    for (size_t p = 0; p < bg.rgba.size(); p += 4) {
      ASSERT_EQ(bg.rgba[p + 3], 255);
      for (int c = 0; c < 3; ++c) m[c] += bg.rgba[p + c];
    }
    for (double& v : m) v /= 90.0 * 160.0;
    // Dim enough for the wheel to stand out.
    EXPECT_LT((m[0] + m[1] + m[2]) / 3, 150);
    means.push_back(m);
  }
  for (size_t a = 0; a < means.size(); ++a)
    for (size_t b = a + 1; b < means.size(); ++b) {
      double d = 0;
      // Themes are told apart by the summed difference of their mean colours: (40, 50, 60) against
      // (42, 52, 63) gives 7 and passes.
      for (int c = 0; c < 3; ++c) d += std::fabs(means[a][c] - means[b][c]);
      EXPECT_GT(d, 6) << art::BackgroundName(static_cast<art::BackgroundTheme>(a)) << " vs "
                      << art::BackgroundName(static_cast<art::BackgroundTheme>(b));
    }
}

TEST(Art, GenerationIsDeterministic) {
  auto knife = art::KnifeCatalogueDesigns()[6];
  // Two separate calls must agree byte for byte, so a generator carrying random state from one
  // call to the next would fail.
  EXPECT_EQ(art::Wheel(art::WheelStyle::Wood(), 96).rgba,
            art::Wheel(art::WheelStyle::Wood(), 96).rgba);
  EXPECT_EQ(art::Wheel(art::WheelStyle::Boss(1), 96).rgba,
            art::Wheel(art::WheelStyle::Boss(1), 96).rgba);
  EXPECT_EQ(art::Knife(knife, 128).rgba, art::Knife(knife, 128).rgba);
  EXPECT_EQ(art::Background(54, 96, art::BackgroundTheme::Alien1).rgba,
            art::Background(54, 96, art::BackgroundTheme::Alien1).rgba);
  EXPECT_EQ(art::Apple(64).rgba, art::Apple(64).rgba);
}

TEST(Art, TinySizesStillDraw) {
  // The renderer may ask for very small versions on low-resolution screens.
  EXPECT_GT(AlphaSum(art::Wheel(art::WheelStyle::Boss(3), 12)), 50);
  EXPECT_GT(AlphaSum(art::Knife(art::DefaultKnife(), 20)), 5);
  EXPECT_GT(AlphaSum(art::Icon(art::IconKind::Settings, 12)), 10);
  EXPECT_FALSE(art::Background(8, 8, art::BackgroundTheme::Food3).Empty());
  // The second argument is far larger than the picture, yet the requested size must be kept.
  EXPECT_EQ(art::Ring(10, 50).width, 10);
}

}  // namespace
