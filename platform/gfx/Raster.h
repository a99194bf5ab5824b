#pragma once
// A small anti-aliased vector rasterizer for the art generated at start-up.
//
// The canvas keeps premultiplied float RGBA so that many translucent layers (shading, glows,
// gradients) blend without 8-bit round-off; ToImage() converts once, with a faint ordered dither
// so large gradients do not band. Filled paths get exact area coverage (signed-area
// accumulation per scanline); strokes are shaded from the distance to each segment, which makes
// round caps and joins come out free.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/gfx/Image.h"

namespace eng {

// x' = a*x + c*y + e, y' = b*x + d*y + f.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Affine Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Affine Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine Rotate(float radians);
  // Rotation by `radians` about `pivot`.
  static Affine RotateAbout(float radians, Vec2 pivot);
  // This transform first, then `next`.
  Affine Then(const Affine& next) const;
  Affine Inverse() const;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // How much lengths grow on average (for stroke widths).
  float MeanScale() const;
};

// Outlines made of straight and curved pieces; curves are flattened when drawn, after the
// transform, so they stay smooth at any size.
class Path {
 public:
  Path& MoveTo(Vec2 p);
  Path& LineTo(Vec2 p);
  Path& QuadTo(Vec2 control, Vec2 p);
  Path& CubicTo(Vec2 c1, Vec2 c2, Vec2 p);
  Path& Close();

  // Closed shapes, each its own contour. `clockwise` picks the winding on screen (y down), so a
  // shape drawn the other way cuts a hole under the non-zero rule.
  Path& Circle(Vec2 center, float r, bool clockwise = true);
  Path& Ellipse(Vec2 center, float rx, float ry, bool clockwise = true);
  Path& Rect(float x, float y, float w, float h, bool clockwise = true);
  Path& RoundRect(float x, float y, float w, float h, float r, bool clockwise = true);
  Path& Polygon(const std::vector<Vec2>& points);
  // Arc along an ellipse from angle a0 to a1 (radians, 0 = +x, increasing clockwise on screen).
  // Starts a new contour unless `connect` joins it to the current point with a line.
  Path& Arc(Vec2 center, float rx, float ry, float a0, float a1, bool connect = false);

  Path Transformed(const Affine& t) const;
  bool Empty() const { return cmds_.empty(); }

  enum class Op : uint8_t { Move, Line, Quad, Cubic, Close };
  struct Cmd {
    Op op;
    Vec2 p[3];
  };
  const std::vector<Cmd>& Commands() const { return cmds_; }

  // Polylines after transform, curves flattened to within `tolerance` pixels.
  std::vector<std::vector<Vec2>> Flatten(const Affine& t, float tolerance = 0.03f) const;

 private:
  std::vector<Cmd> cmds_;
  Vec2 start_, current_;
  bool open_ = false;
};

struct GradientStop {
  float t = 0;
  Color color;
};

// What a shape is filled with. Coordinates are in the same space as the shapes.
struct Paint {
  enum class Kind { Solid, Linear, Radial, Shader };
  Kind kind = Kind::Solid;
  Color color;  // Solid
  Vec2 p0, p1;  // Linear: from p0 (t = 0) to p1 (t = 1); Radial: p0 centre, p1 radii
  std::vector<GradientStop> stops;
  std::function<Color(Vec2)> shader;  // straight-alpha colour at a point
  float opacity = 1;

  static Paint Solid(Color c);
  static Paint Linear(Vec2 from, Vec2 to, std::vector<GradientStop> stops);
  static Paint Linear(Vec2 from, Vec2 to, Color c0, Color c1);
  static Paint Radial(Vec2 center, float r, std::vector<GradientStop> stops);
  static Paint Radial(Vec2 center, float r, Color inner, Color outer);
  static Paint RadialEllipse(Vec2 center, float rx, float ry, std::vector<GradientStop> stops);
  static Paint Custom(std::function<Color(Vec2)> shader);
  Paint WithOpacity(float o) const;
};

enum class FillRule { NonZero, EvenOdd };

enum class Blend {
  Over,   // normal painting
  Atop,   // paints only where something is already drawn, keeping its alpha (shading)
  Erase,  // cuts the shape out of what is there
  Add,    // brightens (glows, sparks)
};

class Raster {
 public:
  Raster() = default;
  Raster(int width, int height);
  explicit Raster(const Image& image);

  int Width() const { return w_; }
  int Height() const { return h_; }

  // Shapes are transformed by this before drawing; paints too.
  void SetTransform(const Affine& t) { xf_ = t; }
  const Affine& Transform() const { return xf_; }

  void Fill(const Path& path, const Paint& paint, FillRule rule = FillRule::NonZero,
            Blend blend = Blend::Over);
  // Round caps and joins. Open contours stay open; closed ones are stroked all round.
  void Stroke(const Path& path, float width, const Paint& paint, Blend blend = Blend::Over);
  // A polyline whose width changes from point to point (tapered cracks, strands of grass).
  void StrokeTapered(const std::vector<Vec2>& points, const std::vector<float>& widths,
                     const Paint& paint, Blend blend = Blend::Over);

  void FillCircle(Vec2 c, float r, const Paint& paint, Blend blend = Blend::Over);
  void FillEllipse(Vec2 c, float rx, float ry, const Paint& paint, Blend blend = Blend::Over);
  void FillRing(Vec2 c, float outer, float inner, const Paint& paint, Blend blend = Blend::Over);
  void FillRect(float x, float y, float w, float h, const Paint& paint, Blend blend = Blend::Over);
  void FillRoundRect(float x, float y, float w, float h, float r, const Paint& paint,
                     Blend blend = Blend::Over);
  void Line(Vec2 a, Vec2 b, float width, const Paint& paint, Blend blend = Blend::Over);
  // Fills the whole canvas (respecting the clip).
  void FillAll(const Paint& paint, Blend blend = Blend::Over);

  // Later drawing only lands inside the clip. A path clip replaces any earlier clip;
  // ClipToAlpha clips to what has been drawn so far (its coverage is the current alpha).
  void ClipPath(const Path& path, FillRule rule = FillRule::NonZero);
  void ClipCircle(Vec2 c, float r);
  void ClipToAlpha();
  void ClearClip();
  bool HasClip() const { return !clip_.empty(); }

  // Draws another canvas over this one at an offset (in pixels).
  void Draw(const Raster& layer, float opacity = 1, Blend blend = Blend::Over, int dx = 0,
            int dy = 0);
  // Uses another canvas's alpha as coverage for a paint: tinted silhouettes and shadows.
  void DrawAlpha(const Raster& layer, const Paint& paint, Blend blend = Blend::Over, int dx = 0,
                 int dy = 0);
  // Draws an image scaled by `scale` with its top-left at `pos` (bilinear).
  void DrawImage(const Image& image, Vec2 pos, float scale = 1, float opacity = 1);
  void DrawScaled(const Raster& layer, Vec2 pos, float scale = 1, float opacity = 1,
                  Blend blend = Blend::Over);

  // Gaussian-like blur of the whole canvas (three box passes); radius about two sigma.
  void Blur(float radius);
  void Clear();

  // Straight-alpha colour of a pixel.
  Color Pixel(int x, int y) const;
  float Alpha(int x, int y) const { return px_[(static_cast<size_t>(y) * w_ + x) * 4 + 3]; }
  // Direct access to a row of premultiplied RGBA floats, for full-screen shading passes where a
  // call per pixel would cost more than the work itself.
  float* Row(int y) { return &px_[static_cast<size_t>(y) * w_ * 4]; }
  const float* Row(int y) const { return &px_[static_cast<size_t>(y) * w_ * 4]; }
  Image ToImage() const;

 private:
  struct Mask {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<float> cov;
  };
  bool FillMask(const std::vector<std::vector<Vec2>>& contours, FillRule rule, Mask& m);
  void MaskBounds(const std::vector<Vec2>& pts, const std::vector<float>& radii, Mask& m);
  void StrokeMask(const std::vector<Vec2>& pts, const std::vector<float>& radii, bool closed,
                  Mask& m);
  void Composite(const Mask& m, const Paint& paint, Blend blend);

  int w_ = 0, h_ = 0;
  std::vector<float> px_;    // premultiplied RGBA
  std::vector<float> clip_;  // per-pixel coverage, empty when there is no clip
  std::vector<float> acc_;   // scratch for path filling
  Affine xf_;
};

}  // namespace eng
