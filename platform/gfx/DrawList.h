#pragma once
// What components hand to the renderer each frame. Sprites, particles and UI controls fill a
// DrawList; the renderer (SDL on the desktop and in the browser, software for screenshots)
// draws it. Keeps SDL out of every component.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/gfx/Image.h"

namespace eng {

// A picture known to the renderers. Id 0 means "no picture": a plain coloured quad.
using TextureId = uint32_t;

class Textures {
 public:
  // Registers a picture; the same name replaces the picture (renderers re-upload it).
  static TextureId Add(const std::string& name, std::shared_ptr<const Image> image);
  // Registers a picture that is drawn the first time anyone asks for it (start-up only pays
  // for what the first screen shows).
  static TextureId AddLazy(const std::string& name, std::function<Image()> make);
  // Draws one picture still waiting to be drawn; false when none is left.
  static bool WarmNext();
  static TextureId Find(const std::string& name);  // 0 when unknown
  static std::shared_ptr<const Image> Get(TextureId id);
  static uint32_t Version(TextureId id);  // bumps on every replacement
  static void Clear();
};

enum class Space { World, Screen };  // world units through the camera, or screen pixels
enum class FillMethod { None, Horizontal, Radial360 };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct ClipRect {
  bool enabled = false;
  float x = 0, y = 0, w = 0, h = 0;  // screen pixels
};

struct DrawQuad {
  Space space = Space::World;
  TextureId texture = 0;
  Vec2 center;            // world units (y up) or screen pixels (y down)
  Vec2 size;              // same units
  float rotationDeg = 0;  // counter-clockwise on screen
  Color color;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  FillMethod fill = FillMethod::None;
  float fillAmount = 1;  // 0..1; radial fills clockwise from the top
  bool additive = false;
  ClipRect clip;
  int sortingOrder = 0;  // world items: lower first; screen items draw after the world
  uint32_t seq = 0;      // set by DrawList: submission order breaks ties
};

struct DrawText {
  Space space = Space::Screen;
  std::string text;
  Vec2 boxMin;  // top-left of the box (screen pixels)
  Vec2 boxSize;
  float pixelSize = 32;  // glyph size in pixels
  HAlign hAlign = HAlign::Center;
  VAlign vAlign = VAlign::Middle;
  bool wrap = false;
  Color color;
  float outlinePx = 0;
  Color outlineColor{0, 0, 0, 0.8f};
  float rotationDeg = 0;
  ClipRect clip;
  int sortingOrder = 0;
  uint32_t seq = 0;
};

class DrawList {
 public:
  void Add(DrawQuad q) {
    q.seq = next_++;
    quads.push_back(std::move(q));
  }
  void Add(DrawText t) {
    t.seq = next_++;
    texts.push_back(std::move(t));
  }
  void Clear() {
    quads.clear();
    texts.clear();
    next_ = 0;
  }
  std::vector<DrawQuad> quads;
  std::vector<DrawText> texts;

 private:
  uint32_t next_ = 0;
};

// Per-frame facts a drawable needs.
struct DrawContext {
  Vec2 screenPixels;
  float canvasScale = 1;  // screen pixels per canvas unit (UI)
};

// Implemented by components that draw. The renderer visits the scene tree depth first, in
// child order, and asks every active and enabled drawable to add its items.
class Drawable {
 public:
  virtual ~Drawable() = default;
  virtual void CollectDraw(DrawList& list, const DrawContext& ctx) = 0;
};

}  // namespace eng
