#pragma once
// Draws the engine's draw list on an SDL_Renderer: the window's, or a software one for
// screenshots and tests (RenderOffscreen).
//
// The play area is a 9:16 rectangle centred in the output (bars on the other sides). The main
// camera's visible area fills it; screen-space items use the engine's screen pixels, scaled
// onto it. World quads draw first, sorted by (sortingOrder, submission); screen quads and texts
// follow, sorted by (sortingOrder, submission) too: UI canvases draw in their sortOrder.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/gfx/DrawList.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace eng {

class Engine;
class Camera;

constexpr float kPlayAspect = 9.0f / 16.0f;  // width / height

// A rectangle of the output in pixels.
struct Viewport {
  float x = 0, y = 0, w = 0, h = 0;
  constexpr bool operator==(const Viewport&) const = default;
};

// The largest rectangle of `aspect` (width / height) centred in `output`, on whole pixels.
Viewport LetterboxViewport(Vec2 output, float aspect = kPlayAspect);
// An output pixel (e.g. a mouse position in drawable pixels) in the engine's screen pixels.
Vec2 OutputToScreen(Vec2 outputPixel, const Viewport& vp, Vec2 screenPixels);

struct RenderStats {
  int quads = 0;           // quads drawn
  int texts = 0;           // texts drawn
  int glyphs = 0;          // glyph copies, outlines included
  int textureUploads = 0;  // since the renderer was made
};

class Renderer {
 public:
  // Does not take ownership of `sdl`; it must outlive the Renderer.
  explicit Renderer(SDL_Renderer* sdl);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // What the engine's drawables submit: every enabled Drawable component on an active node,
  // visiting the roots depth first in child order.
  static void Collect(const Engine& engine, DrawList& out, const DrawContext& ctx);
  // The context drawables see for a screen of this size.
  DrawContext ContextFor(Vec2 screenPixels) const;

  // Collects and draws one frame into the renderer's target (does not present).
  void RenderFrame(const Engine& engine);
  // Draws a collected list: world items through `camera` (none when it is null), screen items
  // over them. Clears the target first.
  void Draw(const DrawList& list, const Camera* camera, Vec2 screenPixels);

  // Forgets every uploaded texture; they are made again on next use (after a device reset).
  void DropTextures();

  Vec2 OutputSize() const;
  const Viewport& viewport() const { return viewport_; }  // of the last frame
  const RenderStats& stats() const { return stats_; }
  const DrawList& lastList() const { return list_; }

  Color barColor{0.03f, 0.03f, 0.04f, 1};
  Color clearColor{0.1f, 0.1f, 0.12f, 1};  // play area background when there is no camera
  float playAspect = kPlayAspect;
  // UI canvases are laid out for this screen and scaled to the real one (DrawContext).
  Vec2 canvasReference{1080, 1920};

 private:
  struct Tex {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::shared_ptr<const Image> image;  // what was uploaded
    uint32_t version = 0;
  };
  struct Mapping;

  Tex* TextureFor(TextureId id);
  SDL_Texture* White();
  void DrawQuadItem(const DrawQuad& q, const Mapping& m);
  void DrawRadial(SDL_Texture* tex, const DrawQuad& q, Vec2 center, Vec2 size);
  void DrawTextItem(const DrawText& t, const Mapping& m);
  void SetClip(const ClipRect& clip, const Mapping& m);
  GlyphAtlas* AtlasFor(float pxSize);
  SDL_Texture* AtlasTexture(GlyphAtlas& atlas);

  SDL_Renderer* sdl_;
  std::unordered_map<TextureId, Tex> textures_;
  SDL_Texture* white_ = nullptr;
  std::shared_ptr<Font> font_;
  bool fontTried_ = false;
  struct AtlasEntry {
    std::unique_ptr<GlyphAtlas> atlas;
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    uint64_t lastUse = 0;
  };
  std::map<int, AtlasEntry> atlases_;  // by pixel size in quarter pixels
  uint64_t frame_ = 0;
  Viewport viewport_;
  RenderStats stats_;
  DrawList list_;
  TextBlock block_;  // reused by every text
  struct ClipState {
    bool set = false;
    int x = 0, y = 0, w = 0, h = 0;
  } clip_;
};

// Renders one frame of the engine's current scene on a software renderer, without a window or
// a video driver, and returns the pixels (the output is w x h; the play area letterboxed in it).
Image RenderOffscreen(const Engine& engine, int w, int h);

// A software renderer drawing into a memory surface; what RenderOffscreen and the headless
// runner use so textures are uploaded once across frames.
class OffscreenTarget {
 public:
  OffscreenTarget(int w, int h);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  Renderer& renderer() { return *renderer_; }
  Image Render(const Engine& engine);
  Image Pixels() const;  // what was last drawn

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace eng
