// The apple, stage marks, the knife counter and the interface icons.
#include <algorithm>
#include <cmath>

#include "content/art/Art.h"
#include "content/art/ArtUtil.h"

namespace art {

namespace {

// Builds the small pictures of the game with vector shapes drawn on a Raster. Each public maker
// clamps the requested size, creates its own raster, calls drawing helpers that work in 0 to 1
// coordinates, and returns the result of ToImage. The helpers set the transform themselves, except
// Speaker, which relies on its caller. Most glyphs are plain white on an empty raster, with holes
// made by Blend::Erase, while the apple and heart carry their own colours. Drawing order matters
// throughout: ink goes under fills, and cuts come after the shape they cut.
const Color kWhite = Hex(0xffffff);

// Draws in a unit box scaled to the picture, so shapes are written once for every size.
Affine Unit(float size) { return Affine::Scale(size, size); }

// The offset is applied before Unit(S), so it is a fraction of the picture and not a pixel count.
// An offset of 0.04 at S = 100 moves the apple 4 pixels.
void DrawApple(Raster& r, float S, Vec2 off, float scale) {
  r.SetTransform(Affine::Scale(scale, scale).Then(Affine::Translate(off.x, off.y)).Then(Unit(S)));
  Path body;
  body.MoveTo({0.5f, 0.30f});
  body.CubicTo({0.6f, 0.2f}, {0.88f, 0.19f}, {0.93f, 0.45f});
  body.CubicTo({0.98f, 0.7f}, {0.84f, 0.95f}, {0.68f, 0.95f});
  body.CubicTo({0.6f, 0.95f}, {0.56f, 0.91f}, {0.5f, 0.91f});
  body.CubicTo({0.44f, 0.91f}, {0.4f, 0.95f}, {0.32f, 0.95f});
  body.CubicTo({0.16f, 0.95f}, {0.02f, 0.7f}, {0.07f, 0.45f});
  body.CubicTo({0.12f, 0.19f}, {0.4f, 0.2f}, {0.5f, 0.30f});
  body.Close();
  float ink = 0.028f;
  // The stroke is centred on the outline, so half its width falls inside. The body fill further
  // down covers that half and leaves a rim of 0.028 showing.
  r.Stroke(body, ink * 2, Paint::Solid(Hex(0x4a0610)));
  // Stem.
  Path stem;
  // The foot at y 0.33 lies below the dip in the body at y 0.30. Filling the body after the stem
  // hides the foot, so the stem seems to grow out of the apple.
  stem.MoveTo({0.5f, 0.33f});
  stem.QuadTo({0.49f, 0.18f}, {0.56f, 0.07f});
  r.Stroke(stem, 0.05f + ink * 2, Paint::Solid(Hex(0x2a140a)));
  r.Stroke(stem, 0.05f, Paint::Linear({0.48f, 0}, {0.56f, 0}, Hex(0xa0693a), Hex(0x5e3418)));
  // Leaf.
  Path leaf;
  leaf.MoveTo({0.53f, 0.16f});
  leaf.QuadTo({0.62f, 0.01f}, {0.86f, 0.07f});
  leaf.QuadTo({0.76f, 0.24f}, {0.53f, 0.16f});
  leaf.Close();
  // Ink first and fill second, as with the body. The leaf comes after the stem and therefore
  // overlaps it.
  r.Stroke(leaf, ink * 2, Paint::Solid(Hex(0x0f3d17)));
  r.Fill(leaf, Paint::Linear({0.6f, 0.04f}, {0.72f, 0.2f}, Hex(0x9be35a), Hex(0x2f9a3c)));
  Path vein;
  vein.MoveTo({0.56f, 0.155f});
  vein.QuadTo({0.68f, 0.11f}, {0.82f, 0.085f});
  r.Stroke(vein, 0.014f, Paint::Solid(Alpha(Hex(0xd8ffb0), 0.7f)));
  // Body with its shading.
  r.Fill(
      body,
      Paint::Radial(
          {0.36f, 0.42f}, 0.66f,
          {{0, Hex(0xff6a55)}, {0.35f, Hex(0xec2630)}, {0.8f, Hex(0xb3101f)}, {1, Hex(0x780614)}}));
  // Darkens the hollow round the stem. Atop confines the shade to pixels that are already painted,
  // so it can't spill onto the empty background.
  r.Fill(body,
         Paint::Radial({0.5f, 0.3f}, 0.16f, Alpha(Hex(0x5a0610), 0.55f), Alpha(Hex(0x5a0610), 0)),
         eng::FillRule::NonZero, Blend::Atop);
  // Adds a faint warm patch at the lower right, opposite the main light, to make the body look
  // round.
  r.Fill(body,
         Paint::RadialEllipse({0.8f, 0.78f}, 0.25f, 0.2f,
                              {{0, Alpha(Hex(0xff8a7a), 0.35f)}, {1, Alpha(Hex(0xff8a7a), 0)}}),
         eng::FillRule::NonZero, Blend::Atop);
  // Gloss.
  r.SetTransform(Affine::RotateAbout(-0.5f, {0.3f, 0.45f})
                     .Then(Affine::Scale(scale, scale))
                     .Then(Affine::Translate(off.x, off.y))
                     .Then(Unit(S)));
  // The tilt is applied about the ellipse's own centre before the scale and offset, so the
  // highlight turns in place and still follows the apple wherever it is put.
  r.FillEllipse(
      {0.3f, 0.45f}, 0.09f, 0.15f,
      Paint::RadialEllipse(
          {0.3f, 0.45f}, 0.09f, 0.15f,
          {{0, Alpha(kWhite, 0.85f)}, {0.6f, Alpha(kWhite, 0.4f)}, {1, Alpha(kWhite, 0)}}));
  // Drops the tilt again; the small round highlight uses the same placement as the body.
  r.SetTransform(Affine::Scale(scale, scale).Then(Affine::Translate(off.x, off.y)).Then(Unit(S)));
  r.FillCircle({0.3f, 0.34f}, 0.035f, Paint::Solid(Alpha(kWhite, 0.95f)));
  r.SetTransform({});
}

// Flat knife outline in a unit box about 1 wide and `aspect` tall.
void KnifeSilhouette(Raster& r, const Affine& t, float gap) {
  // Both axes run from 0 to 1, and t supplies the real proportions and position. Any transform the
  // raster had before is replaced, and the last line resets it.
  r.SetTransform(t);
  Path blade;
  blade.MoveTo({0.36f, 0.0f});
  blade.CubicTo({0.64f, 0.12f}, {0.86f, 0.34f}, {0.86f, 0.58f});
  blade.LineTo({0.86f, 0.64f});
  blade.LineTo({0.14f, 0.64f});
  blade.LineTo({0.14f, 0.16f});
  blade.QuadTo({0.16f, 0.05f}, {0.36f, 0.0f});
  blade.Close();
  r.Fill(blade, Paint::Solid(kWhite));
  r.FillRoundRect(0.0f, 0.64f + gap, 1.0f, 0.07f, 0.035f, Paint::Solid(kWhite));
  // The handle starts two gaps lower but is also two gaps shorter, so the knife still ends at 1.
  // With a gap of 0.02 the guard spans 0.66 to 0.73 and the handle 0.75 to 1.
  r.FillRoundRect(0.3f, 0.71f + gap * 2, 0.4f, 0.29f - gap * 2, 0.1f, Paint::Solid(kWhite));
  r.SetTransform({});
}

void IconGear(Raster& r, float S) {
  r.SetTransform(Unit(S));
  Path g;
  int teeth = 8;
  Vec2 c{0.5f, 0.5f};
  float ro = 0.46f, ri = 0.35f;
  std::vector<Vec2> pts;
  for (int i = 0; i < teeth; ++i) {
    float a = 2 * eng::kPi * i / teeth;
    // Half the angle one tooth may use: 22.5 degrees for 8 teeth.
    float hw = eng::kPi / teeth;
    // Four points per tooth: up from the inner radius, across the tip and back down. The foot
    // reaches 0.95 of the half angle and the tip 0.45, which gives sloping sides and a narrow
    // valley before the next tooth.
    pts.push_back(Polar(c, ri, a - hw * 0.95f));
    pts.push_back(Polar(c, ro, a - hw * 0.45f));
    pts.push_back(Polar(c, ro, a + hw * 0.45f));
    pts.push_back(Polar(c, ri, a + hw * 0.95f));
  }
  g.Polygon(pts);
  r.Fill(g, Paint::Solid(kWhite));
  r.Stroke(g, 0.03f, Paint::Solid(kWhite));  // softens the tooth corners
  // The hub has to be erased after the fill and stroke, or they would paint it shut. Only the
  // coverage of the paint matters here, not its white.
  r.FillCircle(c, 0.15f, Paint::Solid(kWhite), Blend::Erase);
}

void IconShop(Raster& r, float S) {
  r.SetTransform(Unit(S));
  Path handle;
  // Half an ellipse over the bag. Its ends sit at y 0.36, just inside the bag's top edge at 0.34,
  // so no gap shows where they join.
  handle.Arc({0.5f, 0.36f}, 0.15f, 0.16f, eng::kPi, 2 * eng::kPi);
  r.Stroke(handle, 0.075f, Paint::Solid(kWhite));
  Path bag;
  bag.MoveTo({0.2f, 0.34f});
  bag.LineTo({0.8f, 0.34f});
  bag.LineTo({0.87f, 0.84f});
  bag.QuadTo({0.88f, 0.92f}, {0.8f, 0.92f});
  bag.LineTo({0.2f, 0.92f});
  bag.QuadTo({0.12f, 0.92f}, {0.13f, 0.84f});
  bag.Close();
  r.Fill(bag, Paint::Solid(kWhite));
  // A little knife cut out of the bag says what is sold here.
  Raster cut(r.Width(), r.Height());
  // The knife needs its own raster because it is painted as a solid shape and then used as a mask.
  // That raster matches the icon's size so the two line up. The chain shrinks the knife, centres
  // it on the origin so that it turns about its middle, tilts it by 0.5 radians and moves it into
  // the bag.
  KnifeSilhouette(cut,
                  Affine::Scale(0.13f, 0.42f)
                      .Then(Affine::Translate(-0.065f, -0.21f))
                      .Then(Affine::Rotate(0.5f))
                      .Then(Affine::Translate(0.5f, 0.64f))
                      .Then(Unit(S)),
                  0.02f);
  r.DrawAlpha(cut, Paint::Solid(kWhite), Blend::Erase);
}

void IconHome(Raster& r, float S) {
  r.SetTransform(Unit(S));
  Path roof = Path().Polygon({{0.5f, 0.12f}, {0.9f, 0.48f}, {0.1f, 0.48f}});
  r.Fill(roof, Paint::Solid(kWhite));
  // The stroke widens the roof by 0.04 on each side and so gives it eaves.
  r.Stroke(roof, 0.08f, Paint::Solid(kWhite));
  // The chimney's foot at y 0.36 just reaches below the roof slope, which is at about 0.354 under
  // its right side, so no gap opens there.
  r.FillRect(0.66f, 0.14f, 0.1f, 0.22f, Paint::Solid(kWhite));
  r.FillRoundRect(0.2f, 0.42f, 0.6f, 0.46f, 0.05f, Paint::Solid(kWhite));
  // The doorway runs to y 0.9, past the foot of the wall at 0.88, so it opens through the bottom
  // edge.
  r.FillRoundRect(0.42f, 0.6f, 0.16f, 0.3f, 0.05f, Paint::Solid(kWhite), Blend::Erase);
}

void IconRestart(Raster& r, float S) {
  r.SetTransform(Unit(S));
  Vec2 c{0.5f, 0.53f};
  float rad = 0.3f;
  // The arc covers a full turn less 1.25 radians, about 288 degrees. The gap that is left makes
  // room for the arrowhead.
  float a0 = -eng::kPi * 0.5f + 0.55f, a1 = a0 + 2 * eng::kPi - 1.25f;
  Path arc;
  arc.Arc(c, rad, rad, a0, a1);
  r.Stroke(arc, 0.11f, Paint::Solid(kWhite));
  // Arrowhead at the end, pointing on round the circle.
  Vec2 e = Polar(c, rad, a1);
  // The direction of travel at angle a1, found as the derivative of (cos, sin). The normal points
  // away from the centre, so together they place the head correctly for whatever end angle is
  // chosen.
  Vec2 tan{-std::sin(a1), std::cos(a1)};
  Vec2 nor{std::cos(a1), std::sin(a1)};
  float h = 0.2f;
  Path head = Path().Polygon({e + tan * (h * 0.9f), e + nor * (h * 0.8f) - tan * (h * 0.25f),
                              e - nor * (h * 0.8f) - tan * (h * 0.25f)});
  r.Fill(head, Paint::Solid(kWhite));
  r.Stroke(head, 0.03f, Paint::Solid(kWhite));
}

void IconPlay(Raster& r, float S) {
  r.SetTransform(Unit(S));
  Path t = Path().Polygon({{0.32f, 0.2f}, {0.82f, 0.5f}, {0.32f, 0.8f}});
  r.Fill(t, Paint::Solid(kWhite));
  // Grows the triangle by 0.05 on each side and softens its look; the fill alone would be smaller.
  r.Stroke(t, 0.1f, Paint::Solid(kWhite));
}

// The caller must set the unit transform first. The shape stays in the left part of the box, which
// leaves the right part for sound waves or a cross.
void Speaker(Raster& r) {
  Path s = Path().Polygon(
      {{0.12f, 0.38f}, {0.28f, 0.38f}, {0.5f, 0.2f}, {0.5f, 0.8f}, {0.28f, 0.62f}, {0.12f, 0.62f}});
  r.Fill(s, Paint::Solid(kWhite));
  r.Stroke(s, 0.06f, Paint::Solid(kWhite));
}

void IconSoundOn(Raster& r, float S) {
  r.SetTransform(Unit(S));
  Speaker(r);
  for (float rad : {0.16f, 0.3f}) {
    Path w;
    // Both waves share the centre of the speaker's mouth and open 0.8 radians above and below the
    // horizontal. Radii 0.16 and 0.3 leave clear space between strokes 0.075 wide.
    w.Arc({0.5f, 0.5f}, rad, rad, -0.8f, 0.8f);
    r.Stroke(w, 0.075f, Paint::Solid(kWhite));
  }
}

void IconSoundOff(Raster& r, float S) {
  r.SetTransform(Unit(S));
  Speaker(r);
  r.Line({0.63f, 0.37f}, {0.87f, 0.63f}, 0.08f, Paint::Solid(kWhite));
  r.Line({0.87f, 0.37f}, {0.63f, 0.63f}, 0.08f, Paint::Solid(kWhite));
}

void IconVibration(Raster& r, float S) {
  r.SetTransform(Unit(S));
  r.Stroke(Path().RoundRect(0.33f, 0.14f, 0.34f, 0.72f, 0.07f), 0.07f, Paint::Solid(kWhite));
  r.Line({0.45f, 0.76f}, {0.55f, 0.76f}, 0.05f, Paint::Solid(kWhite));
  for (float side : {-1.0f, 1.0f}) {
    // Multiplying by side mirrors the zigzag: x is 0.18 on the left and 0.82 on the right, and the
    // bends at 0.4 and 0.6 point away from the phone on both sides.
    float x = 0.5f + side * 0.32f;
    Path z;
    z.MoveTo({x, 0.3f});
    z.LineTo({x + side * 0.06f, 0.4f});
    z.LineTo({x - side * 0.02f, 0.5f});
    z.LineTo({x + side * 0.06f, 0.6f});
    z.LineTo({x, 0.7f});
    r.Stroke(z, 0.055f, Paint::Solid(kWhite));
  }
}

void IconClose(Raster& r, float S) {
  r.SetTransform(Unit(S));
  r.Line({0.24f, 0.24f}, {0.76f, 0.76f}, 0.14f, Paint::Solid(kWhite));
  r.Line({0.76f, 0.24f}, {0.24f, 0.76f}, 0.14f, Paint::Solid(kWhite));
}

void IconVideo(Raster& r, float S) {
  r.SetTransform(Unit(S));
  r.FillRoundRect(0.08f, 0.2f, 0.84f, 0.6f, 0.13f, Paint::Solid(kWhite));
  // Film perforations along the top and bottom.
  for (int i = 0; i < 5; ++i) {
    // Hole centres run from 0.2 to 0.8 in steps of 0.15, so the row is symmetric about the middle.
    float x = 0.2f + i * 0.15f;
    r.FillRoundRect(x - 0.035f, 0.245f, 0.07f, 0.05f, 0.015f, Paint::Solid(kWhite), Blend::Erase);
    r.FillRoundRect(x - 0.035f, 0.705f, 0.07f, 0.05f, 0.015f, Paint::Solid(kWhite), Blend::Erase);
  }
  Path t = Path().Polygon({{0.43f, 0.38f}, {0.62f, 0.5f}, {0.43f, 0.62f}});
  r.Fill(t, Paint::Solid(kWhite), eng::FillRule::NonZero, Blend::Erase);
  // The stroke must erase as well. With normal blending it would paint a white border back into
  // the hole.
  r.Stroke(t, 0.05f, Paint::Solid(kWhite), Blend::Erase);
}

void IconHeart(Raster& r, float S) {
  r.SetTransform(Unit(S));
  Path h;
  h.MoveTo({0.5f, 0.3f});
  h.CubicTo({0.58f, 0.12f}, {0.92f, 0.12f}, {0.92f, 0.4f});
  h.CubicTo({0.92f, 0.62f}, {0.66f, 0.76f}, {0.5f, 0.9f});
  h.CubicTo({0.34f, 0.76f}, {0.08f, 0.62f}, {0.08f, 0.4f});
  h.CubicTo({0.08f, 0.12f}, {0.42f, 0.12f}, {0.5f, 0.3f});
  h.Close();
  // Ink goes under the fill, which hides its inner half and leaves 0.03 outside.
  r.Stroke(h, 0.06f, Paint::Solid(Hex(0x5a0614)));
  r.Fill(h, Paint::Radial({0.36f, 0.34f}, 0.62f,
                          {{0, Hex(0xff7a86)}, {0.4f, Hex(0xf0283e)}, {1, Hex(0x9a0a20)}}));
  // The tilt stays set afterwards. A shape added below this highlight would need Unit(S) set
  // again.
  r.SetTransform(Affine::RotateAbout(-0.6f, {0.3f, 0.34f}).Then(Unit(S)));
  r.FillEllipse({0.3f, 0.34f}, 0.1f, 0.06f, Paint::Solid(Alpha(kWhite, 0.75f)));
}

}  // namespace

eng::Image Apple(int size) {
  // Raises tiny, zero or negative sizes to 8, so the raster always has a usable area.
  size = std::max(8, size);
  Raster r(size, size);
  DrawApple(r, static_cast<float>(size), {0, 0}, 1);
  return r.ToImage();
}

eng::Image StageMark(bool boss, int size) {
  size = std::max(6, size);
  Raster r(size, size);
  float S = static_cast<float>(size);
  r.SetTransform(Unit(S));
  if (!boss) {
    // An ordinary stage gets a shaded dot with a slightly darker rim and returns before the skull
    // is drawn.
    r.FillCircle({0.5f, 0.5f}, 0.4f, Paint::Radial({0.4f, 0.38f}, 0.5f, kWhite, Hex(0xdcdcdc)));
    r.FillRing({0.5f, 0.5f}, 0.4f, 0.33f, Paint::Solid(Alpha(Hex(0xc8c8c8), 0.6f)));
    return r.ToImage();
  }
  // A round, cheerful skull: big eyes, a button nose and a toothy grin.
  r.FillCircle({0.5f, 0.44f}, 0.38f, Paint::Solid(kWhite));
  // The jaw overlaps the lower part of the round head, so the two fills merge into one shape.
  r.FillRoundRect(0.27f, 0.55f, 0.46f, 0.36f, 0.1f, Paint::Solid(kWhite));
  // Eyes, nose and tooth gaps are cut out of the white, so whatever lies behind the mark shows
  // through them.
  r.FillEllipse({0.35f, 0.47f}, 0.1f, 0.11f, Paint::Solid(kWhite), Blend::Erase);
  r.FillEllipse({0.65f, 0.47f}, 0.1f, 0.11f, Paint::Solid(kWhite), Blend::Erase);
  r.Fill(Path().Polygon({{0.5f, 0.6f}, {0.55f, 0.68f}, {0.45f, 0.68f}}), Paint::Solid(kWhite),
         eng::FillRule::NonZero, Blend::Erase);
  for (float x : {0.41f, 0.5f, 0.59f})
    r.Line({x, 0.77f}, {x, 0.9f}, 0.035f, Paint::Solid(kWhite), Blend::Erase);
  return r.ToImage();
}

eng::Image KnifeIcon(int height) {
  height = std::max(8, height);
  // Keeps a width to height ratio of 1 to 3.6: a height of 36 gives 10. A height of 8 would round
  // to 2, so the floor of 3 applies.
  int width = std::max(3, static_cast<int>(std::lround(height / 3.6f)));
  Raster r(width, height);
  KnifeSilhouette(r, Affine::Scale(static_cast<float>(width), static_cast<float>(height)), 0.02f);
  return r.ToImage();
}

// Returns string literals, which live for the whole run and must not be freed. A new kind needs a
// case both here and in Icon.
const char* IconName(IconKind kind) {
  switch (kind) {
    case IconKind::Settings:
      return "settings";
    case IconKind::Shop:
      return "shop";
    case IconKind::Home:
      return "home";
    case IconKind::Restart:
      return "restart";
    case IconKind::Play:
      return "play";
    case IconKind::SoundOn:
      return "sound_on";
    case IconKind::SoundOff:
      return "sound_off";
    case IconKind::Vibration:
      return "vibration";
    case IconKind::Close:
      return "close";
    case IconKind::Video:
      return "video";
    case IconKind::AppleSmall:
      return "apple_small";
    case IconKind::Heart:
      return "heart";
  }
  // Reached only when the value matches no case above.
  return "icon";
}

// A kind with no matching case draws nothing, and the untouched raster is returned.
eng::Image Icon(IconKind kind, int size) {
  size = std::max(8, size);
  Raster r(size, size);
  float S = static_cast<float>(size);
  switch (kind) {
    case IconKind::Settings:
      IconGear(r, S);
      break;
    case IconKind::Shop:
      IconShop(r, S);
      break;
    case IconKind::Home:
      IconHome(r, S);
      break;
    case IconKind::Restart:
      IconRestart(r, S);
      break;
    case IconKind::Play:
      IconPlay(r, S);
      break;
    case IconKind::SoundOn:
      IconSoundOn(r, S);
      break;
    case IconKind::SoundOff:
      IconSoundOff(r, S);
      break;
    case IconKind::Vibration:
      IconVibration(r, S);
      break;
    case IconKind::Close:
      IconClose(r, S);
      break;
    case IconKind::Video:
      IconVideo(r, S);
      break;
    case IconKind::AppleSmall:
      // Shrinks the apple to 0.92 and shifts it by 0.04, so the unit box maps to 0.04 to 0.96 and
      // keeps an equal margin on each side.
      DrawApple(r, S, {0.04f, 0.04f}, 0.92f);
      break;
    case IconKind::Heart:
      IconHeart(r, S);
      break;
  }
  return r.ToImage();
}

}  // namespace art
