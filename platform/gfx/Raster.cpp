/*
 * Turns vector paths into anti-aliased coverage and blends paint through it onto a premultiplied
 * float canvas. Path records commands, Flatten() makes device-space polylines of them, FillMask()
 * or StrokeMask() turns those into a Mask, and Composite() multiplies the mask by the clip and
 * blends in colours from PaintEval. Draw() and DrawScaled() skip the mask and blend another canvas
 * pixel by pixel. Transform and clip are canvas state read during each call, so set them before
 * the drawing they should affect. ToImage() converts the result to dithered straight-alpha bytes.
 */
#include "platform/gfx/Raster.h"

#include <algorithm>
#include <cmath>

namespace eng {

// ---- Affine ----------------------------------------------------------------------------------

Affine Affine::Rotate(float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

// Order matters: the pivot is moved to the origin, the rotation happens there, and the last step
// moves it back, so the pivot itself stays fixed.
Affine Affine::RotateAbout(float radians, Vec2 pivot) {
  return Translate(-pivot.x, -pivot.y).Then(Rotate(radians)).Then(Translate(pivot.x, pivot.y));
}

// Composes so that this transform runs first and n second. The existing translation therefore
// passes through n: e = 10 followed by a pure scale of 2 gives e = 20.
Affine Affine::Then(const Affine& n) const {
  return {n.a * a + n.c * b, n.b * a + n.d * b,       n.a * c + n.c * d,
          n.b * c + n.d * d, n.a * e + n.c * f + n.e, n.b * e + n.d * f + n.f};
}

Affine Affine::Inverse() const {
  float det = a * d - b * c;
  // A transform that squashes the plane to a line or point has no inverse; a default-constructed
  // Affine is returned instead of dividing by a determinant near zero.
  if (std::fabs(det) < 1e-12f) return {};
  float id = 1.0f / det;
  return {d * id, -b * id, -c * id, a * id, (c * f - d * e) * id, (b * e - a * f) * id};
}

// The square root of the area factor: scaling by 2 across and 8 down gives 4. Strokes use this one
// number for their width, so an uneven scale does not make them thicker in one direction.
float Affine::MeanScale() const { return std::sqrt(std::fabs(a * d - b * c)); }

// ---- Path ------------------------------------------------------------------------------------

Path& Path::MoveTo(Vec2 p) {
  // The start is remembered because Close() returns the current point to it.
  cmds_.push_back({Op::Move, {p, {}, {}}});
  start_ = current_ = p;
  open_ = true;
  return *this;
}

// Without an open contour the point becomes a MoveTo(), so Polygon-like loops may begin with
// LineTo() and Flatten() still sees a Move first.
Path& Path::LineTo(Vec2 p) {
  if (!open_) return MoveTo(p);
  cmds_.push_back({Op::Line, {p, {}, {}}});
  current_ = p;
  return *this;
}

Path& Path::QuadTo(Vec2 control, Vec2 p) {
  // Unlike LineTo(), a curve with no open contour begins at current_, which after Close() is the
  // start of the contour just closed.
  if (!open_) MoveTo(current_);
  cmds_.push_back({Op::Quad, {control, p, {}}});
  current_ = p;
  return *this;
}

Path& Path::CubicTo(Vec2 c1, Vec2 c2, Vec2 p) {
  if (!open_) MoveTo(current_);
  cmds_.push_back({Op::Cubic, {c1, c2, p}});
  current_ = p;
  return *this;
}

// Does nothing when no contour is open, so a second Close() adds no command.
Path& Path::Close() {
  if (open_) {
    cmds_.push_back({Op::Close, {}});
    current_ = start_;
    open_ = false;
  }
  return *this;
}

// Splits the sweep into pieces of at most about a quarter turn and draws each as one cubic, since
// a single cubic fits longer arcs poorly. With connect set, an open contour is joined to the arc's
// first point by a straight line.
Path& Path::Arc(Vec2 c, float rx, float ry, float a0, float a1, bool connect) {
  Vec2 first{c.x + rx * std::cos(a0), c.y + ry * std::sin(a0)};
  if (connect && open_)
    LineTo(first);
  else
    MoveTo(first);
  float sweep = a1 - a0;
  // The small subtraction absorbs round-off: a full turn divided by a quarter may come out just
  // above 4 and would otherwise be cut into 5 pieces.
  int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi * 0.5f) - 1e-4f)));
  float step = sweep / n;
  // Handle length relative to the radius, about 0.5523 for a quarter turn. A negative step makes
  // it negative, so the same formulas serve both directions.
  float k = 4.0f / 3.0f * std::tan(step / 4.0f);
  for (int i = 0; i < n; ++i) {
    float s0 = a0 + step * i, s1 = s0 + step;
    float c0 = std::cos(s0), n0 = std::sin(s0), c1 = std::cos(s1), n1 = std::sin(s1);
    Vec2 p0{c.x + rx * c0, c.y + ry * n0};
    Vec2 p3{c.x + rx * c1, c.y + ry * n1};
    // Both handles lie on the ellipse's tangents at the end points, so neighbouring pieces meet
    // without a corner.
    Vec2 q1{p0.x - k * rx * n0, p0.y + k * ry * c0};
    Vec2 q2{p3.x + k * rx * n1, p3.y - k * ry * c1};
    CubicTo(q1, q2, p3);
  }
  return *this;
}

Path& Path::Circle(Vec2 c, float r, bool clockwise) { return Ellipse(c, r, r, clockwise); }

// The sign of the sweep sets the winding. Under the non-zero rule, a shape inside another one that
// runs the opposite way cuts a hole.
Path& Path::Ellipse(Vec2 c, float rx, float ry, bool clockwise) {
  Arc(c, rx, ry, 0, clockwise ? 2 * kPi : -2 * kPi);
  return Close();
}

// The two vertex orders cover the same area with opposite winding.
Path& Path::Rect(float x, float y, float w, float h, bool clockwise) {
  if (clockwise)
    Polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
  else
    Polygon({{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}});
  return *this;
}

Path& Path::RoundRect(float x, float y, float w, float h, float r, bool clockwise) {
  // Limits the radius to half the shorter side so opposite corners cannot overlap: a 10x4 box
  // asked for 5 gets 2. Negative radii become 0 and take the plain rectangle.
  r = std::max(0.0f, std::min(r, std::min(w, h) * 0.5f));
  if (r <= 0) return Rect(x, y, w, h, clockwise);
  if (clockwise) {
    // Goes from the top right corner round to the top left. The connecting lines of the later arcs
    // are the straight sides, and Close() adds the top one.
    Arc({x + w - r, y + r}, r, r, -kPi * 0.5f, 0);
    Arc({x + w - r, y + h - r}, r, r, 0, kPi * 0.5f, true);
    Arc({x + r, y + h - r}, r, r, kPi * 0.5f, kPi, true);
    Arc({x + r, y + r}, r, r, kPi, kPi * 1.5f, true);
  } else {
    // The mirror of the case above: starts at the top left, runs down the left side and ends at
    // the top right, leaving the top edge to Close().
    Arc({x + r, y + r}, r, r, kPi * 1.5f, kPi);
    Arc({x + r, y + h - r}, r, r, kPi, kPi * 0.5f, true);
    Arc({x + w - r, y + h - r}, r, r, kPi * 0.5f, 0, true);
    Arc({x + w - r, y + r}, r, r, 0, -kPi * 0.5f, true);
  }
  return Close();
}

Path& Path::Polygon(const std::vector<Vec2>& points) {
  if (points.empty()) return *this;
  MoveTo(points[0]);
  for (size_t i = 1; i < points.size(); ++i) LineTo(points[i]);
  return Close();
}

// Maps every point slot, including those a command does not use, as Flatten() reads only the ones
// its command needs. The start and current points move too, so more segments can be appended to
// the result.
Path Path::Transformed(const Affine& t) const {
  Path out = *this;
  for (auto& c : out.cmds_)
    for (auto& p : c.p) p = t.Apply(p);
  out.start_ = t.Apply(start_);
  out.current_ = t.Apply(current_);
  return out;
}

// Points are transformed before curves are subdivided, so tol is the allowed deviation in device
// pixels and enlarged curves get more segments.
std::vector<std::vector<Vec2>> Path::Flatten(const Affine& t, float tol) const {
  std::vector<std::vector<Vec2>> out;
  // Points into out and is taken afresh at each Move, because adding a contour can relocate the
  // earlier ones. The building methods put a Move ahead of any line or curve, so it is set before
  // they use it.
  std::vector<Vec2>* cur = nullptr;
  Vec2 last;
  auto dist = [](Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); };
  for (const Cmd& c : cmds_) {
    switch (c.op) {
      case Op::Move:
        out.emplace_back();
        cur = &out.back();
        last = t.Apply(c.p[0]);
        cur->push_back(last);
        break;
      case Op::Line:
        last = t.Apply(c.p[0]);
        cur->push_back(last);
        break;
      case Op::Quad: {
        Vec2 p0 = last, p1 = t.Apply(c.p[0]), p2 = t.Apply(c.p[1]);
        float dd = dist(p0 - p1 * 2 + p2);
        // A quadratic cut into n equal steps strays at most dd / (4 n²) from its chords; solving
        // for n with dd = 16 and tol = 0.25 gives 4 segments. The upper limit bounds the work for
        // huge curves.
        int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(dd / (4 * tol)))), 1, 256);
        // Starts at 1 because the previous command already stored the curve's first point.
        for (int i = 1; i <= n; ++i) {
          float s = static_cast<float>(i) / n, u = 1 - s;
          cur->push_back(p0 * (u * u) + p1 * (2 * u * s) + p2 * (s * s));
        }
        last = p2;
        break;
      }
      case Op::Cubic: {
        Vec2 p0 = last, p1 = t.Apply(c.p[0]), p2 = t.Apply(c.p[1]), p3 = t.Apply(c.p[2]);
        float dd = std::max(dist(p0 - p1 * 2 + p2), dist(p1 - p2 * 2 + p3));
        // The bound for a cubic is 0.75 dd / n², with dd the larger bend of the two control
        // triples: dd = 12 and tol = 0.25 give 6 segments.
        int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75f * dd / tol))), 1, 512);
        for (int i = 1; i <= n; ++i) {
          float s = static_cast<float>(i) / n, u = 1 - s;
          cur->push_back(p0 * (u * u * u) + p1 * (3 * u * u * s) + p2 * (3 * u * s * s) +
                         p3 * (s * s * s));
        }
        last = p3;
        break;
      }
      case Op::Close:
        // Filling closes every contour anyway; stroking needs to know, so repeat the start.
        if (cur && cur->size() > 1) cur->push_back(cur->front());
        if (cur) last = cur->front();
        break;
    }
  }
  return out;
}

// ---- Paint -----------------------------------------------------------------------------------

Paint Paint::Solid(Color c) {
  Paint p;
  p.color = c;
  return p;
}

// The stops may come in any order, since PaintEval sorts its own copy.
Paint Paint::Linear(Vec2 from, Vec2 to, std::vector<GradientStop> stops) {
  Paint p;
  p.kind = Kind::Linear;
  p.p0 = from;
  p.p1 = to;
  p.stops = std::move(stops);
  return p;
}

Paint Paint::Linear(Vec2 from, Vec2 to, Color c0, Color c1) {
  return Linear(from, to, {{0, c0}, {1, c1}});
}

Paint Paint::Radial(Vec2 center, float r, std::vector<GradientStop> stops) {
  return RadialEllipse(center, r, r, std::move(stops));
}

Paint Paint::Radial(Vec2 center, float r, Color inner, Color outer) {
  return Radial(center, r, {{0, inner}, {1, outer}});
}

Paint Paint::RadialEllipse(Vec2 center, float rx, float ry, std::vector<GradientStop> stops) {
  Paint p;
  p.kind = Kind::Radial;
  p.p0 = center;
  // Kept above zero because PaintEval divides by both radii.
  p.p1 = {std::max(rx, 1e-6f), std::max(ry, 1e-6f)};
  p.stops = std::move(stops);
  return p;
}

// The function receives points mapped back through the canvas transform and returns straight
// alpha; PaintEval clamps and premultiplies the result.
Paint Paint::Custom(std::function<Color(Vec2)> shader) {
  Paint p;
  p.kind = Kind::Shader;
  p.shader = std::move(shader);
  return p;
}

// Multiplies with the opacity already present, so applying 0.5 twice gives 0.25.
Paint Paint::WithOpacity(float o) const {
  Paint p = *this;
  p.opacity *= o;
  return p;
}

namespace {

struct Premul {
  float r, g, b, a;
};

// Colour (1, 0.5, 0, 0.5) at opacity 0.5 gives alpha 0.25 and (0.25, 0.125, 0). Blending relies on
// no channel exceeding alpha.
Premul ToPremul(Color c, float opacity) {
  float a = Clamp01(c.a) * opacity;
  return {Clamp01(c.r) * a, Clamp01(c.g) * a, Clamp01(c.b) * a, a};
}

// Evaluates a paint at pixel centres; gradients go through a lookup table.
class PaintEval {
 public:
  static constexpr int kLut = 1024;

  PaintEval(const Paint& p, const Affine& xf) : paint_(p), inv_(xf.Inverse()) {
    solid_ = ToPremul(p.color, p.opacity);
    if (p.kind == Paint::Kind::Linear || p.kind == Paint::Kind::Radial) {
      lut_.resize(kLut);
      std::vector<GradientStop> s = p.stops;
      // A gradient without stops falls back to the paint's plain colour, so s[0] below exists.
      if (s.empty()) s.push_back({0, p.color});
      // A stable sort keeps stops at equal positions in the order given. The search below then
      // moves on to the last of them, which makes a hard edge there.
      std::stable_sort(s.begin(), s.end(), [](auto& a, auto& b) { return a.t < b.t; });
      size_t k = 0;
      for (int i = 0; i < kLut; ++i) {
        float t = static_cast<float>(i) / (kLut - 1);
        while (k + 1 < s.size() && s[k + 1].t <= t) ++k;
        // Mixing premultiplied colours keeps the hidden colour of a fully transparent stop from
        // tinting the blend.
        Premul c0 = ToPremul(s[k].color, p.opacity);
        // Before the first stop and from the last one on, the end colours are held.
        if (k + 1 >= s.size() || t <= s[k].t) {
          lut_[i] = (t < s[0].t) ? ToPremul(s[0].color, p.opacity) : c0;
          continue;
        }
        Premul c1 = ToPremul(s[k + 1].color, p.opacity);
        float u = (t - s[k].t) / std::max(1e-6f, s[k + 1].t - s[k].t);
        lut_[i] = {Lerp(c0.r, c1.r, u), Lerp(c0.g, c1.g, u), Lerp(c0.b, c1.b, u),
                   Lerp(c0.a, c1.a, u)};
      }
      if (p.kind == Paint::Kind::Linear) {
        Vec2 d = p.p1 - p.p0;
        float len2 = d.x * d.x + d.y * d.y;
        // Divided by the squared length, so a dot product with it gives 0 at p0 and 1 at p1: for d
        // = (4, 0) a point 2 to the right gets 0.5. Equal end points skip the division.
        dir_ = len2 > 0 ? d * (1.0f / len2) : Vec2{};
      }
    }
  }

  // Takes device coordinates and maps them back through the inverse transform, so a gradient
  // moves, turns and scales together with the shape it fills.
  Premul At(float x, float y) const {
    switch (paint_.kind) {
      case Paint::Kind::Solid:
        return solid_;
      case Paint::Kind::Linear: {
        Vec2 q = inv_.Apply({x, y}) - paint_.p0;
        return Lookup(q.x * dir_.x + q.y * dir_.y);
      }
      case Paint::Kind::Radial: {
        Vec2 q = inv_.Apply({x, y}) - paint_.p0;
        float u = q.x / paint_.p1.x, v = q.y / paint_.p1.y;
        return Lookup(std::sqrt(u * u + v * v));
      }
      case Paint::Kind::Shader:
        return ToPremul(paint_.shader(inv_.Apply({x, y})), paint_.opacity);
    }
    return solid_;
  }

 private:
  Premul Lookup(float t) const {
    // Picks the nearest table entry. The clamp extends the end colours outwards and keeps the
    // index within the table.
    int i = static_cast<int>(Clamp01(t) * (kLut - 1) + 0.5f);
    return lut_[i];
  }

  // Held by reference, so the paint must outlive the evaluator; Composite() creates one for the
  // length of a single call.
  const Paint& paint_;
  Affine inv_;
  Premul solid_;
  Vec2 dir_;
  std::vector<Premul> lut_;
};

// Coverage scales all four premultiplied channels, which is the same as lowering the source's
// opacity. The mode is a template argument so that row loops do not test it for each pixel.
template <Blend B>
inline void BlendPixelT(float* d, Premul s, float cov) {
  float sr = s.r * cov, sg = s.g * cov, sb = s.b * cov, sa = s.a * cov;
  if constexpr (B == Blend::Over) {
    float k = 1 - sa;
    d[0] = sr + d[0] * k;
    d[1] = sg + d[1] * k;
    d[2] = sb + d[2] * k;
    d[3] = sa + d[3] * k;
  } else if constexpr (B == Blend::Atop) {
    // The source is weighted by the alpha already there and that alpha is left unchanged, so paint
    // shows only where something was drawn before.
    float k = 1 - sa, da = d[3];
    d[0] = sr * da + d[0] * k;
    d[1] = sg * da + d[1] * k;
    d[2] = sb * da + d[2] * k;
  } else if constexpr (B == Blend::Erase) {
    // The source colour plays no part: an effective alpha of 0.25 leaves 75% of each channel.
    float k = 1 - sa;
    d[0] *= k;
    d[1] *= k;
    d[2] *= k;
    d[3] *= k;
  } else {
    // Alpha saturates at 1 and the colours are capped at the new alpha, because a premultiplied
    // channel above its alpha would unpremultiply to more than 1.
    float a = std::min(1.0f, d[3] + sa);
    d[0] = std::min(a, d[0] + sr);
    d[1] = std::min(a, d[1] + sg);
    d[2] = std::min(a, d[2] + sb);
    d[3] = a;
  }
}

// Chooses the mode at run time, for callers that blend single pixels instead of rows.
inline void BlendPixel(float* d, Premul s, float cov, Blend blend) {
  switch (blend) {
    case Blend::Over:
      return BlendPixelT<Blend::Over>(d, s, cov);
    case Blend::Atop:
      return BlendPixelT<Blend::Atop>(d, s, cov);
    case Blend::Erase:
      return BlendPixelT<Blend::Erase>(d, s, cov);
    case Blend::Add:
      return BlendPixelT<Blend::Add>(d, s, cov);
  }
}

// Blends one row of coverage; `src` is either one colour for the whole row or one per pixel.
template <Blend B>
void BlendRow(float* dst, const float* cov, const Premul* src, bool perPixel, int n) {
  // Composite() evaluates src only where coverage is positive, so this same test keeps leftovers
  // from an earlier row from being read.
  if (perPixel) {
    for (int x = 0; x < n; ++x)
      if (cov[x] > 0) BlendPixelT<B>(dst + x * 4, src[x], cov[x]);
  } else {
    const Premul s = src[0];
    for (int x = 0; x < n; ++x)
      if (cov[x] > 0) BlendPixelT<B>(dst + x * 4, s, cov[x]);
  }
}

// Signed-area accumulation of one edge (coordinates relative to the mask, x already within
// [0, w]). Each row gets the change in coverage it causes; a running sum along the row then
// gives the exact covered area of every pixel.
void AccumulateClipped(float* acc, int stride, int h, Vec2 p0, Vec2 p1) {
  // A horizontal edge crosses no height, so it adds no area, and skipping it avoids a division by
  // zero below.
  if (p0.y == p1.y) return;
  float dir = 1;
  // Edges are walked downwards; dir keeps the original direction, so opposite edges cancel in the
  // running sum and winding is preserved.
  if (p0.y > p1.y) {
    std::swap(p0, p1);
    dir = -1;
  }
  float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
  float x = p0.x;
  int yStart = std::max(0, static_cast<int>(std::floor(p0.y)));
  int yEnd = std::min(h, static_cast<int>(std::ceil(p1.y)));
  // An edge that begins above the mask is moved along its slope to row 0 before the walk starts.
  if (p0.y < yStart) x += (yStart - p0.y) * dxdy;
  for (int y = yStart; y < yEnd; ++y) {
    float* row = acc + static_cast<size_t>(y) * stride;
    float top = std::max(static_cast<float>(y), p0.y);
    float dy = std::min(static_cast<float>(y + 1), p1.y) - top;
    float xnext = x + dxdy * dy;
    float d = dy * dir;
    float x0 = std::min(x, xnext), x1 = std::max(x, xnext);
    float x0floor = std::floor(x0);
    int x0i = static_cast<int>(x0floor);
    float x1ceil = std::ceil(x1);
    int x1i = static_cast<int>(x1ceil);
    // The edge stays within one column here. A vertical edge at x = 2.25 through a full row adds
    // 0.75 to column 2 and 0.25 to column 3, so the running sum reads 0.75 and then 1.
    if (x1i <= x0i + 1) {
      float xmf = 0.5f * (x + xnext) - x0floor;
      row[x0i] += d - d * xmf;
      row[x0i + 1] += d * xmf;
    } else {
      // The edge crosses several columns: a0 and am are the small triangles in the first and last,
      // and columns between gain s each. From x = 0.5 to 2.5 over a full row, the additions are
      // 0.0625, 0.4375, 0.4375 and 0.0625. They sum to 1, so pixels further right are fully
      // covered.
      float s = 1.0f / (x1 - x0);
      float x0f = x0 - x0floor;
      float a0 = 0.5f * s * (1 - x0f) * (1 - x0f);
      float x1f = x1 - x1ceil + 1;
      float am = 0.5f * s * x1f * x1f;
      row[x0i] += d * a0;
      if (x1i == x0i + 2) {
        row[x0i + 1] += d * (1 - a0 - am);
      } else {
        float a1 = s * (1.5f - x0f);
        row[x0i + 1] += d * (a1 - a0);
        for (int xi = x0i + 2; xi < x1i - 1; ++xi) row[xi] += d * s;
        float a2 = a1 + (x1i - x0i - 3) * s;
        row[x1i - 1] += d * (1 - a2 - am);
      }
      row[x1i] += d * am;
    }
    x = xnext;
  }
}

// Splits an edge where it leaves [0, w] horizontally and flattens the outside parts onto the
// border: what lies left of the mask still changes the winding of everything to its right.
void Accumulate(float* acc, int w, int h, Vec2 p0, Vec2 p1) {
  // An edge lying on the right border writes to columns w and w + 1, so each row carries two spare
  // cells that the final sum does not read.
  int stride = w + 2;
  float fw = static_cast<float>(w);
  auto clampX = [&](Vec2 p) { return Vec2{std::clamp(p.x, 0.0f, fw), p.y}; };
  // Holds the cut positions along the edge: the start, up to two border crossings and the end.
  float ts[4] = {0, 0, 0, 1};
  int n = 1;
  float dx = p1.x - p0.x;
  if (dx != 0) {
    for (float bx : {0.0f, fw}) {
      float t = (bx - p0.x) / dx;
      if (t > 0 && t < 1) ts[n++] = t;
    }
  }
  ts[n++] = 1;
  // An edge running left meets the right border first, so its two crossings come out in reverse
  // order.
  if (n == 4 && ts[1] > ts[2]) std::swap(ts[1], ts[2]);
  for (int i = 0; i + 1 < n; ++i) {
    Vec2 a = p0 + (p1 - p0) * ts[i];
    Vec2 b = p0 + (p1 - p0) * ts[i + 1];
    // With w = 10, an edge from x = -5 to x = 5 is cut in the middle: its first half becomes a
    // vertical piece at x = 0 and the second keeps its slope.
    AccumulateClipped(acc, stride, h, clampX(a), clampX(b));
  }
}

}  // namespace

// ---- Raster ----------------------------------------------------------------------------------

Raster::Raster(int width, int height)
    : w_(std::max(0, width)),
      h_(std::max(0, height)),
      px_(static_cast<size_t>(w_) * h_ * 4, 0.0f) {}

// Converts straight-alpha bytes to premultiplied floats, the form all blending here expects; the
// buffer must hold four bytes for each pixel.
Raster::Raster(const Image& image) : Raster(image.width, image.height) {
  for (size_t i = 0; i < px_.size(); i += 4) {
    float a = image.rgba[i + 3] / 255.0f;
    px_[i + 0] = image.rgba[i + 0] / 255.0f * a;
    px_[i + 1] = image.rgba[i + 1] / 255.0f * a;
    px_[i + 2] = image.rgba[i + 2] / 255.0f * a;
    px_[i + 3] = a;
  }
}

// Builds coverage for the part of the shape's bounding box that lies on the canvas. Returns false
// when the shape has no area or lies outside, in which case the mask must not be used.
bool Raster::FillMask(const std::vector<std::vector<Vec2>>& contours, FillRule rule, Mask& m) {
  float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
  for (auto& c : contours)
    for (Vec2 p : c) {
      minx = std::min(minx, p.x);
      miny = std::min(miny, p.y);
      maxx = std::max(maxx, p.x);
      maxy = std::max(maxy, p.y);
    }
  if (maxx <= minx || maxy <= miny) return false;
  // Everything left of the mask only matters through the winding it carries, so the mask
  // may start at the shape's left edge even when the shape starts off-canvas.
  m.x0 = std::clamp(static_cast<int>(std::floor(minx)), 0, w_);
  m.y0 = std::clamp(static_cast<int>(std::floor(miny)), 0, h_);
  int x1 = std::clamp(static_cast<int>(std::ceil(maxx)), 0, w_);
  int y1 = std::clamp(static_cast<int>(std::ceil(maxy)), 0, h_);
  m.w = x1 - m.x0;
  m.h = y1 - m.y0;
  if (m.w <= 0 || m.h <= 0) return false;
  int stride = m.w + 2;
  // The buffer is a member so its memory is reused between fills; assign() also zeroes what the
  // last shape left.
  acc_.assign(static_cast<size_t>(stride) * m.h, 0.0f);
  Vec2 off{static_cast<float>(m.x0), static_cast<float>(m.y0)};
  for (auto& c : contours) {
    size_t n = c.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      // The modulo joins the last point to the first, so open contours are filled as if closed. If
      // Close() already repeated the start, this edge has no length and adds nothing.
      Vec2 a = c[i] - off, b = c[(i + 1) % n] - off;
      Accumulate(acc_.data(), m.w, m.h, a, b);
    }
  }
  m.cov.resize(static_cast<size_t>(m.w) * m.h);
  for (int y = 0; y < m.h; ++y) {
    const float* row = &acc_[static_cast<size_t>(y) * stride];
    float* out = &m.cov[static_cast<size_t>(y) * m.w];
    float sum = 0;
    for (int x = 0; x < m.w; ++x) {
      sum += row[x];
      // The sign only tells the direction of the contour. Overlapping contours of like direction
      // reach 2 or more, which the snap below cuts to 1.
      float v = std::fabs(sum);
      // Folds the winding into a wave between 0 and 1: 1 stays 1, 2 becomes 0 and 1.25 becomes
      // 0.75.
      if (rule == FillRule::EvenOdd) v = std::fabs(v - 2.0f * std::floor(v * 0.5f + 0.5f));
      // Edges that cancel leave round-off behind; snap it so empty pixels are skipped and
      // solid ones stay exactly solid.
      out[x] = v < 1e-4f ? 0.0f : (v > 0.9999f ? 1.0f : v);
    }
  }
  return true;
}

void Raster::MaskBounds(const std::vector<Vec2>& pts, const std::vector<float>& radii, Mask& m) {
  float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
  for (size_t i = 0; i < pts.size(); ++i) {
    // A radius list shorter than the points repeats its last value, which lets Stroke() pass a
    // single one; the list must not be empty. The extra pixel leaves room for the soft edge.
    float r = radii[std::min(i, radii.size() - 1)] + 1;
    minx = std::min(minx, pts[i].x - r);
    miny = std::min(miny, pts[i].y - r);
    maxx = std::max(maxx, pts[i].x + r);
    maxy = std::max(maxy, pts[i].y + r);
  }
  m.x0 = std::clamp(static_cast<int>(std::floor(minx)), 0, w_);
  m.y0 = std::clamp(static_cast<int>(std::floor(miny)), 0, h_);
  m.w = std::max(0, std::clamp(static_cast<int>(std::ceil(maxx)), 0, w_) - m.x0);
  m.h = std::max(0, std::clamp(static_cast<int>(std::ceil(maxy)), 0, h_) - m.y0);
  // Clears both sides together, so a test of either one detects an empty mask.
  if (m.w == 0 || m.h == 0) m.w = m.h = 0;
  m.cov.assign(static_cast<size_t>(m.w) * m.h, 0.0f);
}

// Each pixel takes its coverage from its distance to the nearest point of a segment, which gives
// round caps and joins. The mask must already be sized by MaskBounds(), and radii needs one entry
// per point.
void Raster::StrokeMask(const std::vector<Vec2>& pts, const std::vector<float>& radii, bool closed,
                        Mask& m) {
  size_t n = pts.size();
  if (n == 0 || m.w <= 0) return;
  // A single point counts as one segment of no length and becomes a dot; a closed line has one
  // segment more than an open one.
  size_t segs = n == 1 ? 1 : (closed ? n : n - 1);
  for (size_t i = 0; i < segs; ++i) {
    Vec2 a = pts[i], b = pts[n == 1 ? 0 : (i + 1) % n];
    float ra = radii[i], rb = radii[n == 1 ? 0 : (i + 1) % n];
    float rmax = std::max(ra, rb) + 1;
    int bx0 = std::max(m.x0, static_cast<int>(std::floor(std::min(a.x, b.x) - rmax)));
    int by0 = std::max(m.y0, static_cast<int>(std::floor(std::min(a.y, b.y) - rmax)));
    int bx1 = std::min(m.x0 + m.w, static_cast<int>(std::ceil(std::max(a.x, b.x) + rmax)));
    int by1 = std::min(m.y0 + m.h, static_cast<int>(std::ceil(std::max(a.y, b.y) + rmax)));
    Vec2 ab = b - a;
    float len2 = ab.x * ab.x + ab.y * ab.y;
    // Zero for a segment without length, which holds t at 0 and measures the distance to the point
    // itself.
    float inv = len2 > 1e-12f ? 1.0f / len2 : 0.0f;
    for (int y = by0; y < by1; ++y) {
      float* out = &m.cov[static_cast<size_t>(y - m.y0) * m.w - m.x0];
      float py = y + 0.5f - a.y;
      for (int x = bx0; x < bx1; ++x) {
        float px = x + 0.5f - a.x;
        float t = Clamp01((px * ab.x + py * ab.y) * inv);
        float qx = px - ab.x * t, qy = py - ab.y * t;
        // The radius changes evenly along the segment: from 4 to 2 it is 3 halfway.
        float r = ra + (rb - ra) * t;
        // With r = 2, a pixel centre 1.5 px away is fully covered, one at 2 px half and one at 2.5
        // px not at all. With r = 0.25, a pixel on the line gets 0.75 * 0.5 = 0.375.
        float dist = std::sqrt(qx * qx + qy * qy);
        // Hairlines fade rather than vanish.
        float c = r < 0.5f ? Clamp01(0.5f + r - dist) * (2 * r) : Clamp01(r - dist + 0.5f);
        // Keeps the maximum instead of adding, so translucent strokes do not darken where segments
        // overlap at a joint.
        if (c > out[x]) out[x] = c;
      }
    }
  }
}

// The one way masks reach the canvas. Coverage is multiplied by the clip, and the paint is
// evaluated under the transform in force now.
void Raster::Composite(const Mask& m, const Paint& paint, Blend blend) {
  if (m.w <= 0 || m.h <= 0) return;
  PaintEval eval(paint, xf_);
  bool perPixel = paint.kind != Paint::Kind::Solid;
  std::vector<Premul> src(perPixel ? m.w : 1);
  std::vector<float> cov(m.w);
  // A solid colour does not depend on position, so one evaluation serves the whole mask.
  if (!perPixel) src[0] = eval.At(0, 0);
  for (int y = 0; y < m.h; ++y) {
    int py = m.y0 + y;
    const float* mc = &m.cov[static_cast<size_t>(y) * m.w];
    // Trim the empty ends of the row before doing any per-pixel work.
    int xs = 0, xe = m.w;
    while (xs < xe && mc[xs] <= 0) ++xs;
    while (xe > xs && mc[xe - 1] <= 0) --xe;
    if (xs >= xe) continue;
    const float* c = mc;
    if (!clip_.empty()) {
      // The clip covers the whole canvas, so it is addressed by canvas position, while the mask
      // counts from its own corner.
      const float* cl = &clip_[static_cast<size_t>(py) * w_ + m.x0];
      for (int x = xs; x < xe; ++x) cov[x] = mc[x] * cl[x];
      c = cov.data();
    }
    if (perPixel)
      for (int x = xs; x < xe; ++x)
        if (c[x] > 0) src[x] = eval.At(m.x0 + x + 0.5f, py + 0.5f);
    float* dst = &px_[(static_cast<size_t>(py) * w_ + m.x0) * 4];
    int n = xe - xs;
    // src has one entry per mask column for position-dependent paints, so it is shifted like the
    // coverage; a solid paint has a single entry.
    const Premul* sp = perPixel ? src.data() + xs : src.data();
    switch (blend) {
      case Blend::Over:
        BlendRow<Blend::Over>(dst + xs * 4, c + xs, sp, perPixel, n);
        break;
      case Blend::Atop:
        BlendRow<Blend::Atop>(dst + xs * 4, c + xs, sp, perPixel, n);
        break;
      case Blend::Erase:
        BlendRow<Blend::Erase>(dst + xs * 4, c + xs, sp, perPixel, n);
        break;
      case Blend::Add:
        BlendRow<Blend::Add>(dst + xs * 4, c + xs, sp, perPixel, n);
        break;
    }
  }
}

void Raster::Fill(const Path& path, const Paint& paint, FillRule rule, Blend blend) {
  Mask m;
  if (FillMask(path.Flatten(xf_), rule, m)) Composite(m, paint, blend);
}

void Raster::Stroke(const Path& path, float width, const Paint& paint, Blend blend) {
  auto contours = path.Flatten(xf_);
  // The contours are already in device pixels, so the width has to be scaled to match.
  float r = width * 0.5f * xf_.MeanScale();
  // One mask for all contours so that where they cross they do not double up.
  std::vector<Vec2> all;
  for (auto& c : contours) all.insert(all.end(), c.begin(), c.end());
  if (all.empty()) return;
  Mask m;
  MaskBounds(all, {r}, m);
  for (auto& c : contours) {
    // Flatten() repeats the first point of a closed contour, which is how it is recognized; an
    // open line that returns exactly to its start counts as closed too.
    bool closed = c.size() > 2 && c.front() == c.back();
    StrokeMask(c, std::vector<float>(c.size(), r), closed, m);
  }
  Composite(m, paint, blend);
}

// With widths {6, 2} and four points the widths used are 6, 2, 2 and 2; an empty list means 1
// throughout.
void Raster::StrokeTapered(const std::vector<Vec2>& points, const std::vector<float>& widths,
                           const Paint& paint, Blend blend) {
  if (points.empty()) return;
  std::vector<Vec2> pts(points.size());
  std::vector<float> radii(points.size());
  float s = xf_.MeanScale();
  for (size_t i = 0; i < points.size(); ++i) {
    pts[i] = xf_.Apply(points[i]);
    float w = widths.empty() ? 1.0f : widths[std::min(i, widths.size() - 1)];
    radii[i] = w * 0.5f * s;
  }
  Mask m;
  MaskBounds(pts, radii, m);
  StrokeMask(pts, radii, false, m);
  Composite(m, paint, blend);
}

void Raster::FillCircle(Vec2 c, float r, const Paint& paint, Blend blend) {
  Fill(Path().Circle(c, r), paint, FillRule::NonZero, blend);
}

void Raster::FillEllipse(Vec2 c, float rx, float ry, const Paint& paint, Blend blend) {
  Fill(Path().Ellipse(c, rx, ry), paint, FillRule::NonZero, blend);
}

// The inner circle runs the other way, so inside it the windings add up to 1 - 1 = 0 and the hole
// stays empty.
void Raster::FillRing(Vec2 c, float outer, float inner, const Paint& paint, Blend blend) {
  Fill(Path().Circle(c, outer).Circle(c, inner, false), paint, FillRule::NonZero, blend);
}

void Raster::FillRect(float x, float y, float w, float h, const Paint& paint, Blend blend) {
  Fill(Path().Rect(x, y, w, h), paint, FillRule::NonZero, blend);
}

void Raster::FillRoundRect(float x, float y, float w, float h, float r, const Paint& paint,
                           Blend blend) {
  Fill(Path().RoundRect(x, y, w, h, r), paint, FillRule::NonZero, blend);
}

void Raster::Line(Vec2 a, Vec2 b, float width, const Paint& paint, Blend blend) {
  Stroke(Path().MoveTo(a).LineTo(b), width, paint, blend);
}

// Uses a full mask instead of a rectangle, so the transform cannot move the filled area; it still
// places gradients, and the clip still applies.
void Raster::FillAll(const Paint& paint, Blend blend) {
  Mask m;
  m.w = w_;
  m.h = h_;
  m.cov.assign(static_cast<size_t>(w_) * h_, 1.0f);
  Composite(m, paint, blend);
}

// Replaces the previous clip instead of intersecting with it. The clip is zeroed first, so a path
// that misses the canvas hides everything drawn afterwards.
void Raster::ClipPath(const Path& path, FillRule rule) {
  Mask m;
  clip_.assign(static_cast<size_t>(w_) * h_, 0.0f);
  if (!FillMask(path.Flatten(xf_), rule, m)) return;
  for (int y = 0; y < m.h; ++y)
    std::copy_n(&m.cov[static_cast<size_t>(y) * m.w], m.w,
                &clip_[static_cast<size_t>(m.y0 + y) * w_ + m.x0]);
}

void Raster::ClipCircle(Vec2 c, float r) { ClipPath(Path().Circle(c, r)); }

// Takes a copy of the canvas alpha as it is now; later drawing does not change the clip.
void Raster::ClipToAlpha() {
  clip_.resize(static_cast<size_t>(w_) * h_);
  for (size_t i = 0; i < clip_.size(); ++i) clip_[i] = px_[i * 4 + 3];
}

// An empty vector means no clip, which is what the drawing methods test for.
void Raster::ClearClip() { clip_.clear(); }

// Places the layer by whole pixels and ignores the transform. Its pixels are premultiplied
// already, so opacity and clip are simply passed as coverage.
void Raster::Draw(const Raster& layer, float opacity, Blend blend, int dx, int dy) {
  // Restricts the loops to the overlap of both canvases: with dx = -3, drawing starts at layer
  // column 3.
  int x0 = std::max(0, dx), y0 = std::max(0, dy);
  int x1 = std::min(w_, dx + layer.w_), y1 = std::min(h_, dy + layer.h_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const float* s = &layer.px_[(static_cast<size_t>(y - dy) * layer.w_ + (x - dx)) * 4];
      if (s[3] <= 0) continue;
      float c = opacity;
      if (!clip_.empty()) c *= clip_[static_cast<size_t>(y) * w_ + x];
      if (c <= 0) continue;
      BlendPixel(&px_[(static_cast<size_t>(y) * w_ + x) * 4], {s[0], s[1], s[2], s[3]}, c, blend);
    }
}

// Uses only the layer's alpha, as a mask for the paint, which allows a silhouette or shadow in
// another colour.
void Raster::DrawAlpha(const Raster& layer, const Paint& paint, Blend blend, int dx, int dy) {
  Mask m;
  m.x0 = std::max(0, dx);
  m.y0 = std::max(0, dy);
  m.w = std::min(w_, dx + layer.w_) - m.x0;
  m.h = std::min(h_, dy + layer.h_) - m.y0;
  if (m.w <= 0 || m.h <= 0) return;
  m.cov.resize(static_cast<size_t>(m.w) * m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      m.cov[static_cast<size_t>(y) * m.w + x] = layer.Alpha(m.x0 + x - dx, m.y0 + y - dy);
  Composite(m, paint, blend);
}

void Raster::DrawImage(const Image& image, Vec2 pos, float scale, float opacity) {
  if (image.Empty() || scale <= 0) return;
  // Makes a premultiplied float copy on each call; DrawScaled() accepts a Raster directly when the
  // same picture is drawn often.
  Raster src(image);
  DrawScaled(src, pos, scale, opacity);
}

// The position is in canvas pixels and the transform is not applied. A scale of 0.3 takes 4 taps
// each way, 16 samples per pixel.
void Raster::DrawScaled(const Raster& src, Vec2 pos, float scale, float opacity, Blend blend) {
  if (src.w_ == 0 || src.h_ == 0 || scale <= 0) return;
  int x0 = std::max(0, static_cast<int>(std::floor(pos.x)));
  int y0 = std::max(0, static_cast<int>(std::floor(pos.y)));
  int x1 = std::min(w_, static_cast<int>(std::ceil(pos.x + src.w_ * scale)));
  int y1 = std::min(h_, static_cast<int>(std::ceil(pos.y + src.h_ * scale)));
  // Several bilinear taps per pixel when shrinking, so thin details do not sparkle.
  int taps = std::clamp(static_cast<int>(std::ceil(1.0f / scale)), 1, 8);
  // Sample positions depend only on the column or only on the row: work them out once.
  struct Tap {
    int i;
    float f;
  };
  auto tapsFor = [&](int from, int to, float origin) {
    std::vector<Tap> t(static_cast<size_t>(std::max(0, to - from)) * taps);
    for (int p = from; p < to; ++p)
      for (int k = 0; k < taps; ++k) {
        // Texel centres lie at half positions, hence the final 0.5. At scale 0.5 with two taps and
        // origin 0, pixel 0 samples at 0 and 1 and so averages the first two texels.
        float u = (p + (k + 0.5f) / taps - origin) / scale - 0.5f;
        float fl = std::floor(u);
        t[static_cast<size_t>(p - from) * taps + k] = {static_cast<int>(fl), u - fl};
      }
    return t;
  };
  std::vector<Tap> cols = tapsFor(x0, x1, pos.x), rows = tapsFor(y0, y1, pos.y);
  static const float kClear[4] = {0, 0, 0, 0};
  auto texel = [&](int x, int y) -> const float* {
    // As unsigned numbers, negative indices become huge, so one comparison catches both sides.
    // Samples outside read as clear, which softens the picture's border.
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(src.w_) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(src.h_))
      return kClear;
    return &src.px_[(static_cast<size_t>(y) * src.w_ + x) * 4];
  };
  float inv = 1.0f / (taps * taps);
  for (int y = y0; y < y1; ++y) {
    const Tap* ry = &rows[static_cast<size_t>(y - y0) * taps];
    float* dst = &px_[(static_cast<size_t>(y) * w_) * 4];
    const float* cl = clip_.empty() ? nullptr : &clip_[static_cast<size_t>(y) * w_];
    for (int x = x0; x < x1; ++x) {
      const Tap* rx = &cols[static_cast<size_t>(x - x0) * taps];
      float sum[4] = {0, 0, 0, 0};
      for (int ty = 0; ty < taps; ++ty)
        for (int tx = 0; tx < taps; ++tx) {
          int iu = rx[tx].i, iv = ry[ty].i;
          float fu = rx[tx].f, fv = ry[ty].f;
          const float* t00 = texel(iu, iv);
          const float* t10 = texel(iu + 1, iv);
          const float* t01 = texel(iu, iv + 1);
          const float* t11 = texel(iu + 1, iv + 1);
          float w00 = (1 - fu) * (1 - fv), w10 = fu * (1 - fv), w01 = (1 - fu) * fv, w11 = fu * fv;
          for (int k = 0; k < 4; ++k)
            sum[k] += t00[k] * w00 + t10[k] * w10 + t01[k] * w01 + t11[k] * w11;
        }
      // The average is taken over premultiplied values, so transparent texels do not darken the
      // edges.
      Premul s{sum[0] * inv, sum[1] * inv, sum[2] * inv, sum[3] * inv};
      if (s.a <= 0) continue;
      float c = cl ? opacity * cl[x] : opacity;
      BlendPixel(dst + x * 4, s, c, blend);
    }
  }
}

// Three box passes in each direction approximate a Gaussian. A radius of 1 gives k = 1, a window
// of 3 pixels; radii below 1 leave the canvas unchanged.
void Raster::Blur(float radius) {
  int k = static_cast<int>(std::lround(radius * 0.5f));
  if (k < 1 || w_ == 0 || h_ == 0) return;
  std::vector<float> line(static_cast<size_t>(std::max(w_, h_)) * 4);
  std::vector<float> out(line.size());
  float inv = 1.0f / (2 * k + 1);
  // One box pass over a line of n pixels with the given stride (in floats); outside is clear.
  auto pass = [&](float* base, int n, size_t stride) {
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 4; ++c) line[i * 4 + c] = base[i * stride + c];
    for (int rep = 0; rep < 3; ++rep) {
      // Keeps a running sum, so the cost does not depend on the radius. With k = 2 it starts with
      // pixels 0 and 1, adds pixel 2 at i = 0 and first drops pixel 0 at i = 3.
      float s[4] = {0, 0, 0, 0};
      for (int i = 0; i < std::min(k, n); ++i)
        for (int c = 0; c < 4; ++c) s[c] += line[i * 4 + c];
      for (int i = 0; i < n; ++i) {
        int add = i + k, sub = i - k - 1;
        for (int c = 0; c < 4; ++c) {
          if (add < n) s[c] += line[add * 4 + c];
          if (sub >= 0) s[c] -= line[sub * 4 + c];
          // Divides by the full window even near the ends, where the missing pixels count as
          // clear, so shapes fade out at the border.
          out[i * 4 + c] = s[c] * inv;
        }
      }
      std::copy_n(out.begin(), n * 4, line.begin());
    }
    // Repeated adding and subtracting can leave values just below zero, which are raised to 0 on
    // the way back.
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 4; ++c) base[i * stride + c] = std::max(0.0f, line[i * 4 + c]);
  };
  // The blur separates into rows and columns; the column pass works on the rows' result.
  for (int y = 0; y < h_; ++y) pass(&px_[static_cast<size_t>(y) * w_ * 4], w_, 4);
  for (int x = 0; x < w_; ++x)
    pass(&px_[static_cast<size_t>(x) * 4], h_, static_cast<size_t>(w_) * 4);
}

// Resets the pixels only; transform and clip stay in force.
void Raster::Clear() { std::fill(px_.begin(), px_.end(), 0.0f); }

// Returns straight alpha. The position must lie on the canvas, as it is not checked.
Color Raster::Pixel(int x, int y) const {
  const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  if (p[3] <= 0) return {0, 0, 0, 0};
  return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

Image Raster::ToImage() const {
  static constexpr int kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
  Image img(w_, h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
      uint8_t* o = img.At(x, y);
      float a = Clamp01(p[3]);
      // The new image is zeroed, so a clear pixel needs no writing.
      if (a <= 0) continue;
      // Gives a threshold between 1/32 and 31/32 that repeats every 4 pixels. A value of 100.3
      // becomes 101 in 5 of 16 pixels and 100 in the others, which breaks up bands in smooth
      // gradients, while an exact 0 stays 0.
      float dither = (kBayer[(y & 3) * 4 + (x & 3)] + 0.5f) / 16.0f;
      // Truncation is floor here: the value is never negative.
      auto q = [&](float v) {
        return static_cast<uint8_t>(std::min(255.0f, Clamp01(v) * 255.0f + dither));
      };
      if (a >= 1) {
        o[0] = q(p[0]);
        o[1] = q(p[1]);
        o[2] = q(p[2]);
        o[3] = 255;
        continue;
      }
      // PNG and Image hold straight alpha, so the colours are divided by alpha before rounding.
      float inv = 1.0f / a;
      o[0] = q(p[0] * inv);
      o[1] = q(p[1] * inv);
      o[2] = q(p[2] * inv);
      o[3] = q(a);
    }
  return img;
}

}  // namespace eng
