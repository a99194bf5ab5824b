// The wheels: log slices for ordinary stages and the boss discs.
#include <algorithm>
#include <cmath>

#include "content/art/Art.h"
#include "content/art/ArtUtil.h"

namespace art {

namespace {

// Paints the round wheel images from noise, gradients and vector shapes. Wheel chooses a painter
// by kind or by wrapped boss index; WheelChipColor picks a matching flat colour in the same way.
// The log painter stacks bark, inner bark, wood face and cracks, while the boss painters start
// from Disc and share helpers for metal bands, studs and rim shadows. Geometry hangs on the centre
// c and the radius R, so pictures scale with size. Variation comes from the seed, and an Rng
// yields its values in sequence, so adding or moving one draw changes everything drawn from that
// Rng afterwards.
constexpr float kTau = 2 * eng::kPi;

// The two palettes below are filled by position, so reordering these fields silently swaps
// colours.
struct WoodPalette {
  Color faceLight, face, ring, pith, crack, cambium, bark, barkDark, barkLight;
};

const WoodPalette kHoney{Hex(0xffd98f), Hex(0xf2ad57), Hex(0xc97b34), Hex(0x8f4b1c), Hex(0x5e300f),
                         Hex(0xf0b56a), Hex(0x7b4422), Hex(0x3a1c0c), Hex(0xb07446)};
const WoodPalette kBlue{Hex(0xa8c8e0), Hex(0x7499b8), Hex(0x4c7092), Hex(0x36506c), Hex(0x1e2f44),
                        Hex(0x8fb0c8), Hex(0x3c4a5e), Hex(0x19212e), Hex(0x6f8299)};

// Bark ring between radius `inner` and the edge: layered bark split into plates by V-shaped
// fissures that open towards the outside, with a rounded, lit edge.
void DrawBark(Raster& r, Vec2 c, float R, float inner, const WoodPalette& p, uint32_t seed) {
  // Maps a radius to 0 at the wood and 1 at the edge, clamped outside that range. R must be larger
  // than inner, or this divides by zero.
  auto across = [=](float rho) { return Clamp01((rho - inner) / (R - inner)); };
  Field layers(r.Width(), r.Height(), std::max(2.0f, R / 64), [&](Vec2 q) {
    Vec2 d = q - c;
    // The lower bound avoids dividing by zero at the exact centre.
    float rho = std::max(1e-3f, d.Length());
    float a = across(rho);
    // The noise is sampled by direction vector instead of by angle, so there is no seam where the
    // angle wraps round. The shift by a makes the pattern change from the wood to the edge.
    return Fbm(d.x / rho * 4 + a * 5, d.y / rho * 4 - a * 5, seed, 3);
  });
  // The ring starts one pixel inside the wood's radius, so the wood face drawn later overlaps it
  // and no gap opens between them.
  r.FillRing(c, R, inner - 1, Paint::Custom([&](Vec2 q) {
               Vec2 d = q - c;
               float rho = std::max(1e-3f, d.Length());
               float cs = d.x / rho, sn = d.y / rho;
               float a = across(rho);  // 0 at the wood, 1 at the edge
               float n = layers.At(q);
               float fine = Noise(cs * 90 + a * 2, sn * 90, seed + 9);
               Color col = Mix(p.bark, p.barkLight, Smooth(0.5f, 0.75f, n) * 0.5f);
               // The edges are given in falling order, so this weight grows as n drops: low noise
               // darkens the bark, while high noise lightened it on the line before.
               col = Mix(col, p.barkDark, Smooth(0.45f, 0.3f, n) * 0.5f);
               col = Shade(col, 1 - (fine - 0.5f) * 0.16f);
               // Rounded like a real log's edge: lit from the top left, dark underneath.
               float lit = -cs * 0.55f - sn * 0.83f;
               // A parabola that is 0 at both borders of the bark and 1 halfway, for example 0.75
               // at a = 0.25. It confines the highlight to the crown of the rounded edge.
               float bevel = a * (1 - a) * 4;
               col = Mix(col, Shade(p.barkLight, 1.08f), std::max(0.0f, lit) * bevel * 0.45f);
               col = Shade(col, 1 - std::max(0.0f, -lit) * 0.3f * a - Smooth(0.8f, 1.0f, a) * 0.2f);
               return col;
             }));
  // Fissures open at the very edge; keep them inside the disc.
  r.ClipCircle(c, R);
  Rng rng(seed * 7 + 1);
  int count = 28;
  float w = R - inner;
  for (int i = 0; i < count; ++i) {
    // The jitter is at most 0.35 of a slot, so neighbouring fissures keep their order and their
    // centres stay at least 0.3 of a slot apart.
    float ang = (i + rng.Range(-0.35f, 0.35f)) * kTau / count;
    float depth = rng.Range(0.35f, 0.95f);
    float r0 = R - w * depth;
    // With R = 100 and bark 14 wide, a draw of 0.5 gives 0.035 radians, which is 3.5 px to either
    // side at the rim.
    float open = rng.Range(0.3f, 0.85f) * (w * 0.5f) / R;  // angular half-width at the edge
    float bend = rng.Range(-0.4f, 0.4f) * open;
    Path f;
    f.MoveTo(Polar(c, r0, ang));
    // At 60% of the way out the control points carry only 0.35 of the opening, so the walls stay
    // narrow and flare near the edge. The end points lie a pixel beyond R, and the clip trims them
    // to the circle.
    f.QuadTo(Polar(c, Lerp(r0, R, 0.6f), ang + bend - open * 0.35f), Polar(c, R + 1, ang - open));
    f.LineTo(Polar(c, R + 1, ang + open));
    f.QuadTo(Polar(c, Lerp(r0, R, 0.6f), ang + bend + open * 0.35f), Polar(c, r0, ang));
    f.Close();
    // The far wall of the fissure is lit, the near wall is in shadow.
    r.Fill(f, Paint::Linear(Polar(c, R, ang - open), Polar(c, R, ang + open),
                            {{0, Alpha(p.barkDark, 0.95f)},
                             {0.6f, Alpha(p.barkDark, 0.95f)},
                             {1, Alpha(Mix(p.barkDark, p.bark, 0.6f), 0.95f)}}));
  }
  // The clip belongs to the caller's Raster, which goes on being drawn on after this function, so
  // it has to be lifted here.
  r.ClearClip();
  // A crisp dark edge all round.
  r.FillRing(c, R, R - std::max(1.0f, R * 0.016f), Paint::Solid(Alpha(p.barkDark, 0.85f)));
}

// Light wood with growth rings, grain, pith and a soft shadow under the bark.
void DrawWoodFace(Raster& r, Vec2 c, float Rf, const WoodPalette& p, uint32_t seed) {
  Rng rng(seed);
  // The growth centre sits up to 4% of the radius off the disc's centre on each axis. Values
  // inside braces are evaluated left to right, so x takes the first draw and y the second.
  Vec2 pithAt = c + Vec2{rng.Range(-0.04f, 0.04f) * Rf, rng.Range(-0.04f, 0.04f) * Rf};
  const float rings = 8.5f + rng.Range(0, 1.5f);
  const float pxPhase = rings / Rf;  // ring phase per pixel, for anti-aliasing the ring edges
  int size = r.Width();
  float cell = std::max(4.0f, size / 64.0f);
  // How far each point's ring is pushed out: rings wobble more the further out they are.
  Field offset(size, size, cell, [&](Vec2 q) {
    Vec2 d = q - pithAt;
    float len = std::max(1e-3f, d.Length());
    float ux = d.x / len, uy = d.y / len;
    float wob = (Noise(ux * 2.2f + 5, uy * 2.2f + 5, seed) - 0.5f) * 0.06f +
                (Noise(ux * 6 + 9, uy * 6 + 1, seed + 3) - 0.5f) * 0.025f;
    // The wobble is scaled by the distance from the pith, so inner rings stay nearly round. The
    // last term adds a small shift that depends on position alone.
    return len / Rf * wob + (Noise(q.x * 0.01f, q.y * 0.01f, seed + 5) - 0.5f) * 0.015f;
  });
  Field grain(size, size, cell,
              [&](Vec2 q) { return Fbm(q.x * (3.0f / Rf), q.y * (3.0f / Rf), seed + 11, 3); });
  // Ring widths vary from year to year.
  std::vector<float> jitter(256);
  for (size_t i = 0; i < jitter.size(); ++i)
    jitter[i] = (Noise(i * 0.13f, 0.5f, seed + 21) - 0.5f) * 0.6f;
  // Rings crowd together towards the bark, as they do in a real trunk.
  std::vector<float> crowd(257);
  // Tabulates the power curve so that the pixel function needs no pow call. Index 200 stands for
  // the rim and the last entry for 1.28 times the radius, which leaves room for offsets that push
  // a point past the rim.
  for (size_t i = 0; i < crowd.size(); ++i) crowd[i] = std::pow(i / 200.0f, 0.8f);
  auto lut = [](const std::vector<float>& t, float x) {
    // The upper limit keeps t[i + 1] inside the table: with 257 entries x stops at 255.999, so i
    // is at most 255.
    float f = std::clamp(x, 0.0f, t.size() - 1.001f);
    int i = static_cast<int>(f);
    return Lerp(t[i], t[i + 1], f - i);
  };
  r.FillCircle(c, Rf, Paint::Custom([&](Vec2 q) {
                 Vec2 d = q - pithAt;
                 float rho = d.Length() / Rf;
                 float rw = std::max(0.0f, rho + offset.At(q));
                 // The whole part of phase counts rings and the fraction is the position within
                 // one. With 9 rings, halfway out gives index 100, a table value of about 0.574
                 // and a phase of about 5.17.
                 float phase = lut(crowd, rw * 200) * rings;
                 phase += lut(jitter, phase * 10);
                 float f = phase - static_cast<float>(static_cast<int>(phase));
                 // The width of a ring's edge, in phase units. With 9 rings over 215 px it is
                 // about 0.05; smaller wheels get softer edges, which keeps thin rings from
                 // flickering into jagged patterns.
                 float aa = std::max(0.02f, pxPhase * 1.2f);
                 float late = Smooth(0.45f, 1.0f, f);
                 // The tone darkens over the second half of a ring, then fades out again within
                 // the last aa. Without that fade the colour would jump where f wraps from 1 to 0.
                 late = late * late * Smooth(1.0f, 1.0f - aa, f);
                 // Draws a thin dark line at the end of the ring. With aa = 0.05 the divisor is
                 // 0.0041, so the line has dropped to half strength at 0.064 before the ring's
                 // end.
                 float e = (1 - f) * (1 - f) / (0.0016f + aa * aa);
                 float line = 1 / (1 + e * e);
                 float g = grain.At(q);
                 float fibre = Noise(q.x * 0.09f, q.y * 0.09f, seed + 13);
                 Color base =
                     Mix(p.faceLight, p.face, Smooth(0.0f, 1.0f, rho) * 0.7f + (g - 0.5f) * 0.5f);
                 Color col = Mix(base, p.ring, Clamp01(late * 0.45f + line * 0.55f));
                 col = Shade(col, 1 - (fibre - 0.5f) * 0.06f);
                 // The pith is solid within 2% of the radius and gone at 4.5%. It uses the plain
                 // distance rho, so the wobble of the rings doesn't distort it.
                 col = Mix(col, p.pith, Smooth(0.045f, 0.02f, rho) * 0.8f);
                 // Shadow under the bark, heavier at the bottom right.
                 Vec2 dir = (q - c) * (1.0f / Rf);
                 float dist = dir.Length();
                 // Measured from the disc's centre, not the pith, because the bark is centred
                 // there. At the rim the darkening runs from about 0.18 at the top left to 0.40 at
                 // the bottom right.
                 float side = Clamp01(0.5f + 0.5f * (dir.x * 0.55f + dir.y * 0.83f));
                 col = Shade(col, 1 - Smooth(0.80f, 1.0f, dist) * (0.18f + 0.22f * side));
                 return col;
               }));
}

// A radial split in the wood: a dark wedge, wide where it meets the bark, with a lit lip.
void DrawCrack(Raster& r, Vec2 c, float fromR, float toR, float angle, float width,
               const WoodPalette& p, Rng& rng) {
  // Walks from the wide end at fromR to the tip at toR and collects both walls on the way. The tip
  // radius must stay above zero because the angle step divides by the current radius.
  int steps = 4;
  std::vector<Vec2> left, right;
  float a = angle;
  for (int i = 0; i <= steps; ++i) {
    float s = static_cast<float>(i) / steps;
    float rr = Lerp(fromR, toR, s);
    // The division by rr gives the same sideways play at any radius. Between radii 100 and 60 the
    // limit is 4.8 px both at 90 and at 60, although the angles differ.
    if (i > 0) a += rng.Range(-0.06f, 0.06f) * (toR + fromR) / (2 * rr);
    Vec2 q = Polar(c, rr, a);
    Vec2 n{-std::sin(a), std::cos(a)};
    // The width falls to zero at s = 1, so the crack ends in a point. Halfway along it is about
    // 41% of the starting width.
    float half = width * 0.5f * (1 - s) * (1 - s * 0.35f);
    left.push_back(q + n * half);
    right.push_back(q - n * half);
  }
  std::vector<Vec2> poly = left;
  // The right wall is added backwards, so the outline goes in along one side and returns along the
  // other instead of crossing itself. Testing before decrementing lets the unsigned index end at
  // zero.
  for (size_t i = right.size(); i-- > 0;) poly.push_back(right[i]);
  std::vector<Vec2> lip = poly;
  // The pale copy is moved down and to the right and filled before the dark wedge, so only a
  // sliver shows as the lit lip.
  for (auto& q : lip) q = q + Vec2{width * 0.18f, width * 0.28f};
  r.Fill(Path().Polygon(lip), Paint::Solid(Alpha(p.faceLight, 0.7f)));
  r.Fill(Path().Polygon(poly), Paint::Solid(Alpha(p.crack, 0.95f)));
}

// Stacks the layers of a log slice from the bottom up. Bark, wood face and cracks each seed their
// own Rng from a different multiple of the seed, so an extra draw in one of them leaves the random
// shapes of the others as they were.
eng::Image LogWheel(const WoodPalette& p, int size, uint32_t seed) {
  Raster r(size, size);
  float R = size * 0.5f;
  Vec2 c{R, R};
  float Rf = R * 0.86f;
  // A solid disc underneath, so the anti-aliased edges of the layers never leave seams.
  r.FillCircle(c, R, Paint::Solid(p.bark));
  DrawBark(r, c, R, Rf, p, seed);
  // Inner bark: a thin lighter band between the bark and the wood.
  r.FillRing(c, Rf + R * 0.035f, Rf - 0.5f,
             Paint::Radial(c, Rf + R * 0.035f, {{0.95f, p.cambium}, {1.0f, p.bark}}));
  DrawWoodFace(r, c, Rf, p, seed);

  Rng rng(seed * 31 + 5);
  int cracks = 4 + rng.Int(0, 1);
  float start = rng.Range(0, kTau);
  for (int i = 0; i < cracks; ++i) {
    // Cracks are spread evenly round the disc and then moved by up to 0.35 radians, which keeps
    // them from bunching up. With four cracks the even spacing is about 1.57.
    float a = start + kTau * i / cracks + rng.Range(-0.35f, 0.35f);
    float len = rng.Range(0.18f, 0.42f);
    // The crack starts slightly beyond Rf so that its wide end runs into the bark. DrawCrack takes
    // its wobble from this same rng by reference, so its step count affects the cracks that
    // follow.
    DrawCrack(r, c, Rf * 1.03f, Rf * (1 - len), a, R * rng.Range(0.035f, 0.05f), p, rng);
  }

  // Sheen across the face and a lit rim at the top left.
  r.FillCircle(
      c, Rf,
      Paint::RadialEllipse(c + Vec2{-Rf * 0.35f, -Rf * 0.4f}, Rf * 0.8f, Rf * 0.7f,
                           {{0, Alpha(Hex(0xffffff), 0.16f)}, {1, Alpha(Hex(0xffffff), 0)}}));
  Path rim;
  // With y pointing down, angles between pi and 1.5 pi run from the left to the top, so this arc
  // lies at the top left.
  rim.Arc(c, R - R * 0.025f, R - R * 0.025f, eng::kPi * 1.05f, eng::kPi * 1.45f);
  r.Stroke(rim, R * 0.018f, Paint::Solid(Alpha(p.barkLight, 0.55f)));
  return r.ToImage();
}

// ---- Boss wheels -----------------------------------------------------------------------------

// Light comes from the top left in every picture.
const Vec2 kLightDir{-0.55f, -0.83f};

// A raised metal band: bright where it faces the light, with an opposite bevel on its inner lip.
void MetalRing(Raster& r, Vec2 c, float outer, float inner, Color light, Color mid, Color dark) {
  // The gradient runs from the point nearest the light, a, to the opposite point, b. The pieces of
  // the band below share this axis.
  Vec2 a = c + kLightDir * outer, b = c - kLightDir * outer;
  r.FillRing(c, outer, inner, Paint::Linear(a, b, {{0, light}, {0.45f, mid}, {1, dark}}));
  float lip = std::max(1.0f, (outer - inner) * 0.18f);
  // The colours run the other way here because the inner lip slopes away from the light: dark at
  // the top left, bright at the bottom right. It must follow the main band, which would otherwise
  // cover it.
  r.FillRing(c, inner + lip, inner,
             Paint::Linear(a, b, {{0, Alpha(dark, 0.9f)}, {1, Alpha(light, 0.8f)}}));
  r.FillRing(
      c, outer, outer - lip,
      Paint::Linear(a, b,
                    {{0, Alpha(Shade(light, 1.3f), 0.9f)}, {1, Alpha(Shade(dark, 0.7f), 0.9f)}}));
}

// Every wheel starts from a solid disc, so the anti-aliased edges of the layers drawn on it
// never leave half-transparent seams inside the circle.
Raster Disc(int size, Color base) {
  Raster r(size, size);
  float R = size * 0.5f;
  r.FillCircle({R, R}, R, Paint::Solid(base));
  return r;
}

// A domed stud: a dark base, a shaded dome and a small glint.
void Stud(Raster& r, Vec2 p, float rad, Color light, Color dark) {
  // The shadow reaches about 1.36 times rad from the stud's centre, so callers need to leave that
  // much room inside the disc.
  r.FillCircle(p + Vec2{rad * 0.18f, rad * 0.25f}, rad * 1.05f,
               Paint::Solid(Alpha(Hex(0x000000), 0.35f)));
  r.FillCircle(p, rad, Paint::Radial(p + kLightDir * (rad * 0.45f), rad * 1.5f, light, dark));
  r.FillCircle(p + kLightDir * (rad * 0.45f), rad * 0.28f,
               Paint::Solid(Alpha(Hex(0xffffff), 0.8f)));
}

// Darkens a disc towards its edge. The value from is the fraction of R where the shadow begins,
// and strength is its alpha at the rim; nothing beyond R is touched.
void RimShadow(Raster& r, Vec2 c, float R, float from, float strength) {
  r.FillCircle(
      c, R,
      Paint::Radial(c, R, {{from, Alpha(Hex(0x000000), 0)}, {1, Alpha(Hex(0x000000), strength)}}));
}

// Paints a plank shield with steel fittings. Planks and straps go first, and the rim band then
// hides their cut ends. The rivets and centre boss come last so that they sit on top.
eng::Image SteelShield(int size, uint32_t seed) {
  Raster r = Disc(size, Hex(0x4c5560));
  float R = size * 0.5f;
  Vec2 c{R, R};
  float inner = R * 0.84f;
  // Planks.
  const int planks = 5;
  float pw = 2 * inner / planks;
  Color woods[3] = {Hex(0x9a5a2c), Hex(0x8a4e26), Hex(0xa7663a)};
  // The noise changes about eight times faster across x than along y, which stretches it into
  // grain running down the planks. Dividing by R keeps the pattern the same at any image size.
  Field grain(size, size, std::max(2.0f, R / 96),
              [&](Vec2 q) { return Fbm(q.x * (10.0f / R), q.y * (1.2f / R), seed + 3, 3); });
  r.FillCircle(c, inner + 1, Paint::Custom([&](Vec2 q) {
                 float u = (q.x - (c.x - inner)) / pw;
                 // The circle is filled one pixel past inner, so u can fall just below 0 or above
                 // 5. The clamp gives those pixels to the outermost planks.
                 int k = std::clamp(static_cast<int>(std::floor(u)), 0, planks - 1);
                 float f = u - std::floor(u);
                 // For the five planks k * 2 modulo 3 runs 0, 2, 1, 0, 2, so neighbours differ in
                 // colour. The seed only changes which colour comes first.
                 Color col = woods[(k * 2 + seed) % 3];
                 float g = grain.At(q + Vec2{k * 37.0f, 0});
                 col = Shade(col, 0.85f + g * 0.3f);
                 float streak = Noise(q.x * (60.0f / R), q.y * (3.0f / R), seed + k);
                 col = Shade(col, 1 - Smooth(0.6f, 0.8f, streak) * 0.12f);
                 // Each plank is slightly rounded; the seams are dark grooves.
                 col = Shade(col, 1 - (f - 0.5f) * 0.12f);
                 float seam = std::min(f, 1 - f) * pw;
                 // The distance to the seam is converted to the scale of a 512 px image, so
                 // grooves keep their proportion. At size 1024 a pixel 5 px from the seam counts
                 // as 2.5 and shows the full plank colour.
                 col = Mix(Hex(0x3a1d0c), col, Smooth(0.5f, 2.5f, seam * 512 / size));
                 return col;
               }));
  RimShadow(r, c, inner + 1, 0.7f, 0.45f);
  // Two straps across the planks, clipped to the face.
  r.ClipCircle(c, inner);
  Color sLight = Hex(0xe9eef3), sMid = Hex(0x9aa4ae), sDark = Hex(0x4c5560);
  float strapH = R * 0.16f;
  // The straps mirror each other about the centre, covering 0.26 to 0.42 of R above and below it.
  // They are drawn as full-width rectangles and rely on the clip for their round ends.
  for (float y : {c.y - R * 0.42f, c.y + R * 0.42f - strapH}) {
    r.FillRect(0, y + strapH * 0.12f, static_cast<float>(size), strapH,
               Paint::Solid(Alpha(Hex(0x000000), 0.3f)));
    r.FillRect(0, y, static_cast<float>(size), strapH,
               Paint::Linear({0, y}, {0, y + strapH}, {{0, sLight}, {0.5f, sMid}, {1, sDark}}));
    r.FillRect(0, y, static_cast<float>(size), std::max(1.0f, strapH * 0.1f),
               Paint::Solid(Alpha(Hex(0xffffff), 0.6f)));
  }
  r.ClearClip();
  for (float y : {c.y - R * 0.42f, c.y + R * 0.42f - strapH})
    for (int i = 0; i < 4; ++i) {
      float x = c.x + (i - 1.5f) * R * 0.42f;
      float yy = y + strapH * 0.5f;
      // Skips studs that would touch the rim band. With the present spacing the outer ones sit
      // about 0.716 of R from the centre, under the limit of 0.78, so this takes effect only if
      // spacing or sizes change.
      if ((Vec2{x, yy} - c).Length() < inner - R * 0.06f)
        Stud(r, {x, yy}, R * 0.035f, Hex(0xf4f7fa), Hex(0x59626d));
    }
  // Rim band with rivets.
  MetalRing(r, c, R, inner, sLight, sMid, sDark);
  for (int i = 0; i < 16; ++i)
    Stud(r, Polar(c, (R + inner) * 0.5f, kTau * (i + 0.5f) / 16), R * 0.038f, Hex(0xffffff),
         Hex(0x5c6672));
  // Centre boss.
  float br = R * 0.24f;
  r.FillCircle(c + Vec2{br * 0.08f, br * 0.14f}, br * 1.12f,
               Paint::Solid(Alpha(Hex(0x000000), 0.35f)));
  MetalRing(r, c, br * 1.12f, br * 0.9f, sLight, sMid, sDark);
  r.FillCircle(
      c, br * 0.9f,
      Paint::Radial(
          c + kLightDir * (br * 0.35f), br * 1.4f,
          {{0, Hex(0xffffff)}, {0.25f, Hex(0xc9d1d9)}, {0.7f, Hex(0x7b8591)}, {1, Hex(0x3e4650)}}));
  r.FillEllipse(c + kLightDir * (br * 0.42f), br * 0.3f, br * 0.18f,
                Paint::Solid(Alpha(Hex(0xffffff), 0.55f)));
  return r.ToImage();
}

// Glyph strokes on a 0..1 box (y down); combined into runes by index.
const std::vector<std::vector<Vec2>>& RuneStrokes(int i) {
  // Nested as runes, strokes, then points. The table is built on the first call and lives until
  // the program ends, so the returned reference stays valid. Callers read the first point of a
  // stroke unchecked, so no stroke may be empty.
  static const std::vector<std::vector<std::vector<Vec2>>> kRunes = {
      {{{0.5f, 0}, {0.5f, 1}}, {{0.5f, 0.2f}, {0.85f, 0.45f}}, {{0.5f, 0.5f}, {0.85f, 0.75f}}},
      {{{0.3f, 0}, {0.3f, 1}}, {{0.3f, 0.15f}, {0.75f, 0.4f}, {0.3f, 0.65f}}},
      {{{0.2f, 1}, {0.5f, 0}, {0.8f, 1}}, {{0.35f, 0.55f}, {0.65f, 0.55f}}},
      {{{0.5f, 0}, {0.5f, 1}}, {{0.2f, 0.3f}, {0.5f, 0.55f}, {0.8f, 0.3f}}},
      {{{0.25f, 0}, {0.25f, 1}}, {{0.75f, 0}, {0.75f, 1}}, {{0.25f, 0.3f}, {0.75f, 0.6f}}},
      {{{0.5f, 0}, {0.85f, 0.5f}, {0.5f, 1}, {0.15f, 0.5f}, {0.5f, 0}}},
      {{{0.3f, 0}, {0.3f, 1}}, {{0.3f, 0}, {0.8f, 0.35f}}, {{0.3f, 0.45f}, {0.8f, 0.8f}}},
      {{{0.2f, 0}, {0.8f, 1}}, {{0.8f, 0}, {0.2f, 1}}},
      {{{0.5f, 0}, {0.5f, 1}}, {{0.5f, 0.35f}, {0.15f, 0.1f}}, {{0.5f, 0.35f}, {0.85f, 0.1f}}},
      {{{0.2f, 0.1f}, {0.8f, 0.1f}, {0.2f, 0.9f}, {0.8f, 0.9f}}},
  };
  // The remainder keeps the index inside the table for any int; 12, for example, selects entry 2.
  return kRunes[static_cast<size_t>(i) % kRunes.size()];
}

// Paints a stone disc with carved, glowing runes. The glyphs are first collected in white on a
// Raster of their own, which then serves as a mask for several passes, so dark cut, glow and
// bright core line up.
eng::Image RuneStone(int size, uint32_t seed) {
  Raster r = Disc(size, Hex(0x6f7884));
  float R = size * 0.5f;
  Vec2 c{R, R};
  Field mottle(size, size, std::max(2.0f, R / 80),
               [&](Vec2 q) { return Fbm(q.x * (4.0f / R), q.y * (4.0f / R), seed + 41, 4); });
  r.FillCircle(c, R, Paint::Custom([&](Vec2 q) {
                 float m = mottle.At(q);
                 float speck = Noise(q.x * (40.0f / R), q.y * (40.0f / R), seed + 43);
                 Color col = Mix(Hex(0x6f7884), Hex(0xa3acb5), Smooth(0.3f, 0.75f, m));
                 col = Mix(col, Hex(0x7f9a72), Smooth(0.68f, 0.8f, m) * 0.35f);  // a little lichen
                 col = Shade(col, 1 - Smooth(0.78f, 0.9f, speck) * 0.08f);
                 // Chiselled rim: its slope faces the light at the top left.
                 Vec2 d = (q - c) * (1.0f / R);
                 float rho = d.Length();
                 // The cosine between the outward direction and the light: close to 1 at the top
                 // left and -1 at the bottom right. The lower bound on rho avoids a division by
                 // zero at the centre.
                 float lit = (d.x * kLightDir.x + d.y * kLightDir.y) / std::max(rho, 1e-3f);
                 float rim = Smooth(0.89f, 0.91f, rho);
                 return Shade(col, 1 + lit * 0.25f * rim);
               }));
  RimShadow(r, c, R, 0.82f, 0.35f);
  // Two carved grooves with the rune band between them.
  float g1 = R * 0.82f, g2 = R * 0.56f;
  for (float g : {g1, g2}) {
    r.FillRing(c, g + R * 0.018f, g - R * 0.018f, Paint::Solid(Alpha(Hex(0x2f353d), 0.75f)));
    r.FillRing(c, g + R * 0.03f, g + R * 0.018f, Paint::Solid(Alpha(Hex(0xd8dee4), 0.35f)));
  }
  // Runes: carved dark, with a glow in the cut.
  Color glow = Hex(0x4ff0ff);
  Raster runes(size, size);
  Rng rng(seed + 77);
  int count = 12;
  // The rune band is centred at 0.69 of R. Glyphs are 0.143 of R tall in a gap of 0.26, so they
  // stay clear of both grooves.
  float band = (g1 + g2) * 0.5f, gh = (g1 - g2) * 0.55f;
  for (int i = 0; i < count; ++i) {
    // Subtracting a quarter turn puts the first rune at twelve o'clock; the others follow every 30
    // degrees.
    float ang = kTau * i / count - eng::kPi * 0.5f;
    Vec2 at = Polar(c, band, ang);
    // The steps must stay in this order: centre the unit box on the origin, scale it, turn it,
    // then move it into place. The extra quarter turn points the glyph's top outwards, so the
    // first rune, at the top, stands upright.
    eng::Affine t = eng::Affine::Translate(-0.5f, -0.5f)
                        .Then(eng::Affine::Scale(gh * 0.65f, gh))
                        .Then(eng::Affine::Rotate(ang + eng::kPi * 0.5f))
                        .Then(eng::Affine::Translate(at.x, at.y));
    runes.SetTransform(t);
    for (auto& stroke : RuneStrokes(rng.Int(0, 9))) {
      Path p;
      p.MoveTo(stroke[0]);
      for (size_t k = 1; k < stroke.size(); ++k) p.LineTo(stroke[k]);
      runes.Stroke(p, 0.16f, Paint::Solid(Hex(0xffffff)));
    }
  }
  // The ring that follows is given in pixels, so the last glyph's transform has to be cleared
  // first.
  runes.SetTransform({});
  // Centre seal: a ring and a big rune.
  runes.FillRing(c, R * 0.3f, R * 0.26f, Paint::Solid(Hex(0xffffff)));
  // The seal's glyph is 0.26 of R wide and 0.34 high, so even the corners of its box stay inside
  // the ring's inner radius of 0.26 R.
  runes.SetTransform(eng::Affine::Translate(-0.5f, -0.5f)
                         .Then(eng::Affine::Scale(R * 0.26f, R * 0.34f))
                         .Then(eng::Affine::Translate(c.x, c.y)));
  for (auto& stroke : RuneStrokes(5)) {
    Path p;
    p.MoveTo(stroke[0]);
    for (size_t k = 1; k < stroke.size(); ++k) p.LineTo(stroke[k]);
    runes.Stroke(p, 0.12f, Paint::Solid(Hex(0xffffff)));
  }
  runes.SetTransform({});
  // One mask feeds three passes: the dark carving, the added glow, and the pale core. The core
  // comes last so that the other two don't tint or hide it.
  r.DrawAlpha(runes, Paint::Solid(Hex(0x1c3a44)), Blend::Over, 1, 2);
  SoftCopy(r, runes, Alpha(glow, 0.9f), {0, 0}, R * 0.07f, Blend::Add);
  r.DrawAlpha(runes, Paint::Solid(Mix(glow, Hex(0xffffff), 0.45f)));
  // Hairline cracks.
  for (int i = 0; i < 3; ++i) {
    // These draws continue the sequence used to pick the runes, so changing the number of runes
    // also moves the cracks.
    float a = rng.Range(0, kTau);
    std::vector<Vec2> pts;
    std::vector<float> ws;
    float rr = R * 0.99f;
    for (int k = 0; k < 6; ++k) {
      pts.push_back(Polar(c, rr, a));
      // The width tapers inwards: with R = 100 it starts at 1.9 px and ends near 0.73. The added
      // 0.5 keeps the tip from vanishing.
      ws.push_back(R * 0.014f * (1 - k / 6.0f) + 0.5f);
      rr -= R * rng.Range(0.03f, 0.06f);
      a += rng.Range(-0.08f, 0.08f);
    }
    r.StrokeTapered(pts, ws, Paint::Solid(Alpha(Hex(0x262b31), 0.8f)));
  }
  r.FillRing(c, R, R - std::max(1.0f, R * 0.014f), Paint::Solid(Alpha(Hex(0x2a2f36), 0.8f)));
  return r.ToImage();
}

// Paints a lacquered drum from the shell inwards, then adds the tacks. The seed affects only the
// mottling of the skin; everything else is fixed.
eng::Image CrimsonDrum(int size, uint32_t seed) {
  Raster r = Disc(size, Hex(0x8a0a1c));
  float R = size * 0.5f;
  Vec2 c{R, R};
  float head = R * 0.76f;
  // Lacquered shell: deep glossy red with a bright sweep of reflection.
  r.FillCircle(c, R,
               Paint::Linear(c + kLightDir * R, c - kLightDir * R,
                             {{0, Hex(0xff4a55)}, {0.4f, Hex(0xd4142c)}, {1, Hex(0x6e0614)}}));
  r.FillRing(c, R, R - R * 0.025f, Paint::Solid(Alpha(Hex(0x3d0208), 0.8f)));
  Path gloss;
  gloss.Arc(c, R * 0.9f, R * 0.9f, eng::kPi * 1.08f, eng::kPi * 1.42f);
  r.Stroke(gloss, R * 0.05f, Paint::Solid(Alpha(Hex(0xffffff), 0.45f)));
  Path gloss2;
  gloss2.Arc(c, R * 0.9f, R * 0.9f, eng::kPi * 1.5f, eng::kPi * 1.56f);
  r.Stroke(gloss2, R * 0.04f, Paint::Solid(Alpha(Hex(0xffffff), 0.35f)));
  // Gold band at the edge of the head.
  MetalRing(r, c, head + R * 0.06f, head - 1, Hex(0xfff1a8), Hex(0xe0a832), Hex(0x8a5a10));
  // Drum skin: warm parchment, darker towards the rim.
  Field mottle(size, size, std::max(2.0f, R / 80),
               [&](Vec2 q) { return Fbm(q.x * (5.0f / R), q.y * (5.0f / R), seed + 51, 4); });
  // The skin is filled out to head, one pixel past the inner edge of the gold band, so the two
  // overlap without a gap.
  r.FillCircle(c, head, Paint::Custom([&](Vec2 q) {
                 float m = mottle.At(q);
                 Color col = Mix(Hex(0xf8ead0), Hex(0xecd6aa), Smooth(0.35f, 0.7f, m));
                 float rho = (q - c).Length() / head;
                 col = Shade(col, 1 - Smooth(0.6f, 1.0f, rho) * 0.28f);
                 return col;
               }));
  // Painted emblem: a crimson flower inside a gold ring.
  float er = head * 0.55f;
  r.FillRing(c, er, er * 0.9f, Paint::Solid(Hex(0xc7122b)));
  // All petals go into one path and are filled together, so they share a single gradient centred
  // on the drum.
  Path petals;
  int n = 8;
  for (int i = 0; i < n; ++i) {
    float a = kTau * i / n;
    Vec2 tip = Polar(c, er * 0.78f, a);
    Vec2 l = Polar(c, er * 0.3f, a - 0.38f), rr = Polar(c, er * 0.3f, a + 0.38f);
    petals.MoveTo(c);
    // Extending the base point by 0.9 puts the control point at 0.57 of er, which makes the petal
    // bulge before it narrows to its tip. Its offset of 0.38 radians is just under half the petal
    // spacing of 0.393, which keeps neighbours apart.
    petals.QuadTo(l + (l - c) * 0.9f, tip);
    petals.QuadTo(rr + (rr - c) * 0.9f, c);
    petals.Close();
  }
  r.Fill(petals, Paint::Radial(c, er * 0.8f, Hex(0xe8283e), Hex(0xa00c22)));
  r.FillCircle(
      c, er * 0.24f,
      Paint::Radial(c + kLightDir * (er * 0.08f), er * 0.3f, Hex(0xfff1a8), Hex(0xc98a1e)));
  // The shadow begins at 0.75 of the skin's radius, outside the emblem, which ends at 0.55. It is
  // laid before the tacks so that they stay bright.
  RimShadow(r, c, head, 0.75f, 0.3f);
  // Gold tacks holding the skin.
  for (int i = 0; i < 24; ++i)
    Stud(r, Polar(c, head + R * 0.03f, kTau * i / 24), R * 0.028f, Hex(0xfff6c8), Hex(0x9a6a14));
  return r.ToImage();
}

// Paints a gold sun with a ruby at its centre. The seed is accepted but has no effect, so every
// golden sun of a given size looks the same.
eng::Image GoldenSun(int size, uint32_t seed) {
  (void)seed;
  Raster r = Disc(size, Hex(0x5e3806));
  float R = size * 0.5f;
  Vec2 c{R, R};
  Color gl = Hex(0xfff0a0), gm = Hex(0xf0b62c), gd = Hex(0x9c6210), gdd = Hex(0x5e3806);
  // Dark backing disc, then the spikes as little lit pyramids.
  r.FillCircle(c, R, Paint::Radial(c, R, {{0.7f, Hex(0x7a4a0a)}, {1, gdd}}));
  int spikes = 18;
  // The spikes start at 0.74 of R, a little inside the disc face drawn later at 0.76, which hides
  // their feet.
  float sIn = R * 0.74f, sOut = R * 0.985f;
  for (int i = 0; i < spikes; ++i) {
    float a = kTau * i / spikes;
    // Half a slot, here 10 degrees, so the bases of neighbouring spikes meet.
    float hw = kTau / spikes * 0.5f;
    Vec2 tip = Polar(c, sOut, a), l = Polar(c, sIn, a - hw), rr = Polar(c, sIn, a + hw);
    Vec2 mid = Polar(c, sIn + (sOut - sIn) * 0.3f, a);
    Vec2 dir{std::cos(a), std::sin(a)};
    Vec2 side{-dir.y, dir.x};
    float litL = -(side.x * kLightDir.x + side.y * kLightDir.y);  // facing of the left face
    // The two flanks get opposite shades. For the spike at the top litL is 0.55, so its left flank
    // moves 55% towards the light gold and its right flank 55% towards the dark one.
    Color left = litL > 0 ? Mix(gm, gl, litL) : Mix(gm, gd, -litL);
    Color right = litL > 0 ? Mix(gm, gd, litL) : Mix(gm, gl, -litL);
    r.Fill(Path().Polygon({l, tip, mid}), Paint::Solid(left));
    r.Fill(Path().Polygon({mid, tip, rr}), Paint::Solid(right));
    r.Fill(Path().Polygon({l, mid, rr}), Paint::Solid(Mix(gm, gd, 0.3f)));
    r.Line(mid, tip, std::max(1.0f, R * 0.006f), Paint::Solid(Alpha(gl, 0.7f)));
  }
  // Face of the disc.
  float face = R * 0.76f;
  r.FillCircle(c, face + R * 0.02f, Paint::Solid(Alpha(gdd, 0.7f)));
  r.FillCircle(c, face,
               Paint::Radial(c + kLightDir * (face * 0.3f), face * 1.35f,
                             {{0, Hex(0xfff4b8)}, {0.35f, gm}, {0.8f, Hex(0xc88a1c)}, {1, gd}}));
  // Engraved rays and rings.
  for (int i = 0; i < 24; ++i) {
    float a = kTau * (i + 0.5f) / 24;
    float r0 = face * 0.4f, r1 = face * (i % 2 ? 0.78f : 0.9f);
    // A light copy shifted by one pixel goes under the dark line. The pale edge left showing makes
    // the ray look cut into the metal.
    r.Line(Polar(c, r0, a) + Vec2{1, 1}, Polar(c, r1, a) + Vec2{1, 1}, std::max(1.0f, R * 0.012f),
           Paint::Solid(Alpha(gl, 0.6f)));
    r.Line(Polar(c, r0, a), Polar(c, r1, a), std::max(1.0f, R * 0.012f),
           Paint::Solid(Alpha(gd, 0.75f)));
  }
  for (float g : {face * 0.95f, face * 0.38f}) {
    r.FillRing(c, g + R * 0.008f + 1, g + 1 - R * 0.008f, Paint::Solid(Alpha(gl, 0.7f)));
    r.FillRing(c, g + R * 0.008f, g - R * 0.008f, Paint::Solid(Alpha(gd, 0.85f)));
  }
  // Ruby in a bezel.
  float gr = face * 0.27f;
  // The bezel reaches slightly inside the stone's radius, so the ruby painted next overlaps it and
  // leaves no gap.
  MetalRing(r, c, gr * 1.2f, gr * 0.95f, gl, gm, gd);
  r.FillCircle(c, gr,
               Paint::Radial(c + kLightDir * (gr * 0.2f), gr * 1.2f,
                             {{0, Hex(0xff6a7a)}, {0.5f, Hex(0xd0102e)}, {1, Hex(0x5e0010)}}));
  // Facets.
  for (int i = 0; i < 8; ++i) {
    float a = kTau * i / 8 + eng::kPi / 8;
    Vec2 p0 = Polar(c, gr * 0.5f, a), p1 = Polar(c, gr * 0.5f, a + kTau / 8);
    Vec2 q0 = Polar(c, gr * 0.98f, a), q1 = Polar(c, gr * 0.98f, a + kTau / 8);
    // Taken at the middle of the facet. The minus sign brightens facets on the side away from the
    // light and darkens those facing it: the first, at the bottom right, gets white at about 0.24
    // alpha.
    float lit = -(std::cos(a + kTau / 16) * kLightDir.x + std::sin(a + kTau / 16) * kLightDir.y);
    r.Fill(Path().Polygon({p0, q0, q1, p1}),
           Paint::Solid(lit > 0 ? Alpha(Hex(0xffffff), 0.25f * lit)
                                : Alpha(Hex(0x000000), -0.3f * lit)));
  }
  r.FillCircle(c + kLightDir * (gr * 0.42f), gr * 0.16f, Paint::Solid(Alpha(Hex(0xffffff), 0.85f)));
  return r.ToImage();
}

// Paints an ice disc with a raised snowflake. A single rng supplies the wedge shades, the
// fractures and the glints in that order, so changing the draws of one changes those that come
// later.
eng::Image FrostCrystal(int size, uint32_t seed) {
  Raster r = Disc(size, Hex(0x5fb4e8));
  float R = size * 0.5f;
  Vec2 c{R, R};
  // Faceted ice: wedges that catch the light differently.
  r.ClipCircle(c, R);
  int facets = 12;
  Rng rng(seed + 5);
  for (int i = 0; i < facets; ++i) {
    float a0 = kTau * i / facets, a1 = kTau * (i + 1) / facets;
    float am = (a0 + a1) * 0.5f;
    float lit = -(std::cos(am) * kLightDir.x + std::sin(am) * kLightDir.y);
    Color col = Mix(Hex(0x5fb4e8), lit > 0 ? Hex(0xd6f3ff) : Hex(0x2a6aa8), std::fabs(lit) * 0.7f);
    col = Shade(col, 1 + rng.Range(-0.06f, 0.06f));
    Path w;
    w.MoveTo(c);
    // The arc overshoots by a pixel so that the clip forms the outer edge instead of the wedges'
    // own borders.
    w.Arc(c, R + 1, R + 1, a0, a1, true);
    w.Close();
    r.Fill(w, Paint::Solid(col));
  }
  // Frosty inner disc, lighter in the middle.
  float inner = R * 0.8f;
  r.FillCircle(c, inner,
               Paint::Radial(c + kLightDir * (inner * 0.25f), inner * 1.2f,
                             {{0, Alpha(Hex(0xf2fbff), 0.95f)},
                              {0.6f, Alpha(Hex(0x9fd6f5), 0.9f)},
                              {1, Alpha(Hex(0x4f98cf), 0.95f)}}));
  Field frost(size, size, std::max(2.0f, R / 80),
              [&](Vec2 q) { return Fbm(q.x * (6.0f / R), q.y * (6.0f / R), seed + 61, 4); });
  r.FillCircle(c, inner, Paint::Custom([&](Vec2 q) {
                 float f = frost.At(q);
                 // Only the alpha varies, up to 0.22, so the shading of the disc underneath shows
                 // through the frost.
                 return Alpha(Hex(0xffffff), Smooth(0.55f, 0.75f, f) * 0.22f);
               }));
  // Fracture lines in the ice.
  for (int i = 0; i < 6; ++i) {
    float a = rng.Range(0, kTau);
    Vec2 p = Polar(c, inner * rng.Range(0.3f, 0.95f), a);
    std::vector<Vec2> pts{p};
    // The heading is 1.2 to 2 radians off the outward direction, so a fracture sets off roughly
    // along the circle instead of straight towards the rim.
    float dir = a + rng.Range(1.2f, 2.0f);
    for (int k = 0; k < 4; ++k) {
      p = p + Vec2{std::cos(dir), std::sin(dir)} * (R * rng.Range(0.06f, 0.12f));
      dir += rng.Range(-0.5f, 0.5f);
      pts.push_back(p);
    }
    // The five widths belong to the five points: the start plus four steps. A change to the loop
    // above needs a matching change here.
    r.StrokeTapered(pts, {R * 0.012f, R * 0.008f, R * 0.006f, R * 0.004f, 0.5f},
                    Paint::Solid(Alpha(Hex(0xffffff), 0.6f)));
  }
  r.ClearClip();
  // Snowflake.
  Color flake = Hex(0xffffff);
  float fr = inner * 0.72f, lw = R * 0.05f;
  // The flake gets its own Raster so that one shadow can be cast from the finished shape. Drawn
  // straight onto the disc, its arms would have no common outline to cast it from.
  Raster f(size, size);
  for (int i = 0; i < 6; ++i) {
    float a = kTau * i / 6 - eng::kPi * 0.5f;
    f.Line(c, Polar(c, fr, a), lw, Paint::Solid(flake));
    for (float t : {0.45f, 0.72f}) {
      Vec2 b = Polar(c, fr * t, a);
      // The inner pair of side branches is longer than the outer pair, 0.3 against 0.22 of the
      // arm, so the flake narrows towards its tips.
      float len = fr * (t < 0.5f ? 0.3f : 0.22f);
      f.Line(b, b + Vec2{std::cos(a - 0.8f), std::sin(a - 0.8f)} * len, lw * 0.8f,
             Paint::Solid(flake));
      f.Line(b, b + Vec2{std::cos(a + 0.8f), std::sin(a + 0.8f)} * len, lw * 0.8f,
             Paint::Solid(flake));
    }
    f.FillCircle(Polar(c, fr, a), lw * 0.9f, Paint::Solid(flake));
  }
  f.FillCircle(c, lw * 1.6f, Paint::Solid(flake));
  // The shadow has to land on the disc before the flake is drawn over it.
  DropShadow(r, f, Alpha(Hex(0x1b4f86), 0.55f), {R * 0.01f, R * 0.02f}, R * 0.03f);
  r.Draw(f);
  // Rim of packed snow.
  MetalRing(r, c, R, R * 0.88f, Hex(0xffffff), Hex(0xcfeaf8), Hex(0x6aa7d4));
  for (int i = 0; i < 10; ++i) {
    Vec2 p = Polar(c, R * rng.Range(0.2f, 0.75f), rng.Range(0, kTau));
    float s = R * rng.Range(0.02f, 0.04f);
    // Two thin diamonds, one upright and one lying flat, cross to form a glint. The longest tip
    // lies at most 0.83 of R from the centre, short of the snow rim at 0.88.
    r.Fill(Path().Polygon({p + Vec2{0, -s * 2}, p + Vec2{s * 0.4f, 0}, p + Vec2{0, s * 2},
                           p + Vec2{-s * 0.4f, 0}}),
           Paint::Solid(Alpha(Hex(0xffffff), 0.85f)));
    r.Fill(Path().Polygon({p + Vec2{-s * 1.4f, 0}, p + Vec2{0, s * 0.3f}, p + Vec2{s * 1.4f, 0},
                           p + Vec2{0, -s * 0.3f}}),
           Paint::Solid(Alpha(Hex(0xffffff), 0.85f)));
  }
  return r.ToImage();
}

}  // namespace

// Entry point for wheel images. It raises the size to at least 8, so the painters never divide by
// a zero radius. Blue logs shift the seed by 101, so the same seed gives them a different grain
// from honey logs.
eng::Image Wheel(const WheelStyle& style, int size) {
  size = std::max(8, size);
  switch (style.kind) {
    case WheelKind::Wood:
      return LogWheel(kHoney, size, style.seed);
    case WheelKind::BlueWood:
      return LogWheel(kBlue, size, style.seed + 101);
    case WheelKind::Boss:
      break;
  }
  // The remainder of a negative number is negative in C++, so the count is added and the remainder
  // taken again. With a count of 5, -1 becomes 4 and 7 becomes 2.
  int b = ((style.boss % kBossWheelCount) + kBossWheelCount) % kBossWheelCount;
  switch (static_cast<BossWheel>(b)) {
    case BossWheel::SteelShield:
      return SteelShield(size, style.seed);
    case BossWheel::RuneStone:
      return RuneStone(size, style.seed);
    case BossWheel::CrimsonDrum:
      return CrimsonDrum(size, style.seed);
    case BossWheel::GoldenSun:
      return GoldenSun(size, style.seed);
    case BossWheel::FrostCrystal:
      return FrostCrystal(size, style.seed);
  }
  // Reached only for an index that none of the cases handles; it also gives the function a return
  // value on that path.
  return SteelShield(size, style.seed);
}

// Returns one flat colour to go with a wheel. Logs use the mid tone of their wood face, so a
// palette change carries over to this colour.
Color WheelChipColor(const WheelStyle& style) {
  switch (style.kind) {
    case WheelKind::Wood:
      return kHoney.face;
    case WheelKind::BlueWood:
      return kBlue.face;
    case WheelKind::Boss:
      break;
  }
  static const Color kBoss[kBossWheelCount] = {Hex(0x9a5a2c), Hex(0x8d949c), Hex(0xd4142c),
                                               Hex(0xf0b62c), Hex(0xbfe6fa)};
  // Wraps the index exactly as Wheel does, so picture and colour agree for out-of-range values
  // too. The table must follow the order of BossWheel, and a new boss needs an entry in it.
  return kBoss[((style.boss % kBossWheelCount) + kBossWheelCount) % kBossWheelCount];
}

}  // namespace art
