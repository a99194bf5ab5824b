/*
 * Turns the scene into SDL draw calls. RenderFrame walks the nodes to gather a draw list, then
 * Draw fits a viewport into the output, sorts the items and paints world ones before screen ones.
 * Quads and texts get their pixels from textures that are cached between frames and uploaded again
 * when the source changes. A Mapping carries the frame's scales to the drawing methods, while
 * clip_ mirrors the clip rectangle last given to SDL and must change together with it.
 * OffscreenTarget runs the same renderer on a memory surface and reads back the pixels.
 */
#include "platform/gfx/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Node.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"

namespace eng {

namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); }

// Bilinear filtering mixes in the colour of fully transparent neighbours; the art leaves those
// black, which would draw dark fringes round every edge. Give them their neighbours' colour.
Image BleedEdges(const Image& src) {
  Image img = src;
  const int w = img.width, h = img.height;
  std::vector<uint8_t> known(static_cast<size_t>(w) * h);
  // Alpha of 1 is enough to count as known, so the colour of a pixel that shows at all is left as
  // it is.
  for (int i = 0; i < w * h; ++i) known[i] = img.rgba[static_cast<size_t>(i) * 4 + 3] != 0;
  // Pixels filled in a pass are marked in `next`, not `known`, so they cannot feed their
  // neighbours until the following pass. Each pass therefore grows the colour by one pixel, two in
  // all.
  std::vector<uint8_t> next = known;
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (known[static_cast<size_t>(y) * w + x]) continue;
        int r = 0, g = 0, b = 0, n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            if (!known[static_cast<size_t>(ny) * w + nx]) continue;
            const uint8_t* p = img.At(nx, ny);
            r += p[0], g += p[1], b += p[2], ++n;
          }
        if (n == 0) continue;
        // Alpha stays 0 here: the shape looks the same, and only the colour that filtering mixes
        // in changes.
        uint8_t* p = img.At(x, y);
        p[0] = static_cast<uint8_t>(r / n);
        p[1] = static_cast<uint8_t>(g / n);
        p[2] = static_cast<uint8_t>(b / n);
        next[static_cast<size_t>(y) * w + x] = 1;
      }
    known = next;
  }
  return img;
}

// Returns null after logging when SDL refuses, so callers have to check. The contents are
// undefined until SDL_UpdateTexture fills them.
SDL_Texture* MakeTexture(SDL_Renderer* sdl, int w, int h) {
  SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!t) {
    Log::Error("a " + std::to_string(w) + "x" + std::to_string(h) +
               " texture could not be made: " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

// Pie from 12 o'clock clockwise, clipped to the unit square centred on the origin (y up).
// Returns the boundary points after the centre, in order.
int RadialOutline(float amount, Vec2 out[8]) {
  // A quarter (0.25) ends at 90 degrees: top middle, the corner at 45, then the right middle, so n
  // is 3. A full circle gives 1 + 4 + 1 = 6 points, which fits the array of 8.
  const float end = Clamp01(amount) * 2 * kPi;
  auto onSquare = [](float a) {
    Vec2 d{std::sin(a), std::cos(a)};
    // Dividing by the larger component pushes the direction out to the square's edge: 45 degrees
    // becomes (0.5, 0.5).
    float m = std::max(std::fabs(d.x), std::fabs(d.y));
    return Vec2{d.x * 0.5f / m, d.y * 0.5f / m};
  };
  int n = 0;
  out[n++] = {0, 0.5f};
  for (int k = 0; k < 4; ++k) {
    float corner = (45.0f + 90.0f * k) * kDegToRad;
    // With `>=`, a sweep that ends on a corner adds that point once, through the line after the
    // loop, and not twice.
    if (corner >= end) break;
    out[n++] = onSquare(corner);
  }
  out[n++] = onSquare(end);
  return n;
}

}  // namespace

// The largest area of the given aspect, centred. A 1920x1080 output at 4:3 is too wide, so w
// becomes 1440 and x 240, leaving a bar on either side.
Viewport LetterboxViewport(Vec2 output, float aspect) {
  if (output.x <= 0 || output.y <= 0 || aspect <= 0) return {};
  float w = output.x, h = output.y;
  if (w / h > aspect)
    w = std::round(h * aspect);
  else
    h = std::round(w / aspect);
  // Flooring keeps the origin on a whole pixel; with 5 spare columns, 2 go to the left and 3 to
  // the right.
  return {std::floor((output.x - w) * 0.5f), std::floor((output.y - h) * 0.5f), w, h};
}

// The reverse of Mapping::Screen. With a viewport at x 240, 1440 wide, and a 720 wide screen,
// output x 960 gives 360. Points in the bars are not clamped: x 0 gives -120.
Vec2 OutputToScreen(Vec2 p, const Viewport& vp, Vec2 screen) {
  if (vp.w <= 0 || vp.h <= 0) return {};
  return {(p.x - vp.x) * screen.x / vp.w, (p.y - vp.y) * screen.y / vp.h};
}

// Where world units and screen pixels land in the output.
struct Renderer::Mapping {
  Viewport vp;
  Vec2 screen;
  float sx = 1, sy = 1;  // output pixels per screen pixel
  Vec2 cam;
  float ppu = 1;  // output pixels per world unit
  // The camera's position lands in the middle of the viewport. World y points up and output y
  // down, hence the minus: at 100 pixels per unit, a point 2 units above the camera lands 200
  // pixels above the middle.
  Vec2 World(Vec2 w) const {
    return {vp.x + vp.w * 0.5f + (w.x - cam.x) * ppu, vp.y + vp.h * 0.5f - (w.y - cam.y) * ppu};
  }
  Vec2 Screen(Vec2 p) const { return {vp.x + p.x * sx, vp.y + p.y * sy}; }
};

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl) {}

// Has to run while the SDL renderer still exists, since the textures belong to it. The SDL
// renderer itself is not destroyed here.
Renderer::~Renderer() { DropTextures(); }

// Forgetting the cache entries as well as the textures makes the next draw create and upload
// whatever it needs. The font is kept.
void Renderer::DropTextures() {
  for (auto& [id, t] : textures_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  textures_.clear();
  for (auto& [key, a] : atlases_)
    if (a.texture) SDL_DestroyTexture(a.texture);
  atlases_.clear();  // the glyph pages go too: a new atlas is a new, complete page
  if (white_) SDL_DestroyTexture(white_);
  white_ = nullptr;
}

void Renderer::Collect(const Engine& engine, DrawList& out, const DrawContext& ctx) {
  struct Walk {
    DrawList& out;
    const DrawContext& ctx;
    void Visit(const Node* n) {
      // An inactive node hides its whole subtree, while a disabled component below skips just
      // itself.
      if (!n->activeSelf()) return;
      for (auto& c : n->components())
        if (c->enabled())
          if (auto* d = dynamic_cast<Drawable*>(c.get())) d->CollectDraw(out, ctx);
      for (const Node* ch : n->children()) Visit(ch);
    }
  } walk{out, ctx};
  // Drawables may add nodes while collecting; walk a copy of the root list.
  std::vector<Node*> roots = engine.Roots();
  for (const Node* r : roots) walk.Visit(r);
}

DrawContext Renderer::ContextFor(Vec2 screen) const {
  DrawContext ctx;
  ctx.screenPixels = screen;
  // The smaller ratio lets the whole reference canvas fit: 1920x1080 on a 1280x960 screen gives
  // min(0.667, 0.889) = 0.667. Without a reference size the context keeps its default scale.
  if (canvasReference.x > 0 && canvasReference.y > 0)
    ctx.canvasScale = std::min(screen.x / canvasReference.x, screen.y / canvasReference.y);
  return ctx;
}

Vec2 Renderer::OutputSize() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

// Does not present; the caller does that, as OffscreenTarget::Render shows.
void Renderer::RenderFrame(const Engine& engine) {
  list_.Clear();
  Vec2 screen = engine.screenPixels();
  Collect(engine, list_, ContextFor(screen));
  Draw(list_, engine.mainCamera(), screen);
}

// Lets untextured quads take the same path as textured ones, with the colour modulation supplying
// the tint. The pitch of 16 is 4 pixels of 4 bytes. If creation fails, the next call tries again.
SDL_Texture* Renderer::White() {
  if (!white_) {
    white_ = MakeTexture(sdl_, 4, 4);
    if (white_) {
      std::vector<uint8_t> px(4 * 4 * 4, 255);
      SDL_UpdateTexture(white_, nullptr, px.data(), 16);
    }
  }
  return white_;
}

Renderer::Tex* Renderer::TextureFor(TextureId id) {
  auto image = Textures::Get(id);
  if (!image || image->Empty()) return nullptr;
  uint32_t version = Textures::Version(id);
  Tex& t = textures_[id];
  // Both the image and its version must match for the cached copy to count as current. A match
  // without a texture is a remembered failure and is reported without another attempt.
  if (t.image == image && t.version == version) return t.texture ? &t : nullptr;
  // A changed picture of the same size reuses its texture and only has its pixels replaced; a new
  // size needs a new texture.
  if (t.texture && (t.w != image->width || t.h != image->height)) {
    SDL_DestroyTexture(t.texture);
    t.texture = nullptr;
  }
  if (!t.texture) t.texture = MakeTexture(sdl_, image->width, image->height);
  if (!t.texture) {
    // Too big for this renderer, say: not tried again until the picture changes.
    t.image = std::move(image);
    t.version = version;
    return nullptr;
  }
  Image upload = BleedEdges(*image);
  SDL_UpdateTexture(t.texture, nullptr, upload.rgba.data(), upload.width * 4);
  t.w = image->width;
  t.h = image->height;
  t.image = std::move(image);
  t.version = version;
  ++stats_.textureUploads;
  return &t;
}

void Renderer::SetClip(const ClipRect& clip, const Mapping& m) {
  // Starting from the viewport keeps drawing out of the bars even when the item has no clip of its
  // own.
  int x0 = static_cast<int>(m.vp.x), y0 = static_cast<int>(m.vp.y);
  int x1 = static_cast<int>(m.vp.x + m.vp.w), y1 = static_cast<int>(m.vp.y + m.vp.h);
  if (clip.enabled) {
    Vec2 a = m.Screen({clip.x, clip.y}), b = m.Screen({clip.x + clip.w, clip.y + clip.h});
    x0 = std::max(x0, static_cast<int>(std::lround(a.x)));
    y0 = std::max(y0, static_cast<int>(std::lround(a.y)));
    x1 = std::min(x1, static_cast<int>(std::lround(b.x)));
    y1 = std::min(y1, static_cast<int>(std::lround(b.y)));
  }
  // A clip lying wholly outside the viewport would give negative sizes, so they stop at zero.
  int w = std::max(0, x1 - x0), h = std::max(0, y1 - y0);
  // Neighbouring items often share a clip, so an unchanged one is not sent again. This holds only
  // while clip_ matches SDL's state, which is why Draw resets both together.
  if (clip_.set && clip_.x == x0 && clip_.y == y0 && clip_.w == w && clip_.h == h) return;
  clip_ = {true, x0, y0, w, h};
  SDL_Rect r{x0, y0, w, h};
  SDL_RenderSetClipRect(sdl_, &r);
}

void Renderer::Draw(const DrawList& list, const Camera* camera, Vec2 screen) {
  ++frame_;
  // textureUploads is left out, so it keeps counting from one frame to the next.
  stats_.quads = stats_.texts = stats_.glyphs = 0;

  Mapping m;
  m.vp = viewport_ = LetterboxViewport(OutputSize(), playAspect);
  m.screen = screen;
  if (screen.x > 0 && screen.y > 0) {
    m.sx = m.vp.w / screen.x;
    m.sy = m.vp.h / screen.y;
  }
  if (camera) {
    // A camera without a node looks from the origin.
    m.cam = camera->node() ? camera->node()->position().xy() : Vec2{};
    // orthographicSize is half the visible height: with 5 and a viewport 1000 pixels high, a world
    // unit covers 100 pixels.
    float viewH = camera->orthographicSize * 2;
    m.ppu = viewH > 0 ? m.vp.h / viewH : 1;
  }

  // A leftover clip would cut into the background fill below. Emptying clip_ too makes the first
  // SetClip of the frame reach SDL.
  SDL_RenderSetClipRect(sdl_, nullptr);
  clip_ = {};
  // No blending, so the bar and background colours replace the last frame. The clear paints the
  // whole output in the bar colour and the fill then covers the viewport, leaving the bars.
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl_, Byte(barColor.r), Byte(barColor.g), Byte(barColor.b), 255);
  SDL_RenderClear(sdl_);
  Color bg = camera ? camera->background : clearColor;
  SDL_SetRenderDrawColor(sdl_, Byte(bg.r), Byte(bg.g), Byte(bg.b), 255);
  SDL_FRect area{m.vp.x, m.vp.y, m.vp.w, m.vp.h};
  SDL_RenderFillRectF(sdl_, &area);
  // Comes after the clear, so even a frame with nowhere to draw is wiped.
  if (m.vp.w <= 0 || m.vp.h <= 0) return;

  // Items as (is text, index); world ones by order then submission, screen ones by order (the
  // UI canvas's) then submission.
  struct Item {
    bool text;
    uint32_t index;
    int order;
    uint32_t seq;
  };
  std::vector<Item> world, overlay;
  world.reserve(list.quads.size());
  overlay.reserve(list.quads.size() + list.texts.size());
  for (uint32_t i = 0; i < list.quads.size(); ++i) {
    const DrawQuad& q = list.quads[i];
    (q.space == Space::World ? world : overlay).push_back({false, i, q.sortingOrder, q.seq});
  }
  for (uint32_t i = 0; i < list.texts.size(); ++i) {
    const DrawText& t = list.texts[i];
    (t.space == Space::World ? world : overlay).push_back({true, i, t.sortingOrder, t.seq});
  }
  // std::sort does not keep equal elements in order, so seq has to settle ties; otherwise items of
  // the same order could swap between frames.
  std::sort(world.begin(), world.end(), [](const Item& a, const Item& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  std::sort(overlay.begin(), overlay.end(), [](const Item& a, const Item& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });

  // Without a camera world items are dropped, but the overlay below is still drawn.
  if (camera)
    for (const Item& it : world) {
      if (it.text)
        DrawTextItem(list.texts[it.index], m);
      else
        DrawQuadItem(list.quads[it.index], m);
    }
  for (const Item& it : overlay) {
    if (it.text)
      DrawTextItem(list.texts[it.index], m);
    else
      DrawQuadItem(list.quads[it.index], m);
  }
  SDL_RenderSetClipRect(sdl_, nullptr);
  clip_ = {};

  // Glyph atlases for sizes no longer shown (a label that animated its size) are let go.
  for (auto it = atlases_.begin(); it != atlases_.end();) {
    // AtlasFor stamps lastUse with the current frame, so an atlas goes after more than 600 frames
    // unused, about ten seconds at 60 frames a second.
    if (frame_ - it->second.lastUse > 600) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = atlases_.erase(it);
    } else {
      ++it;
    }
  }
}

void Renderer::DrawQuadItem(const DrawQuad& q, const Mapping& m) {
  if (q.color.a <= 0 || q.size.x <= 0 || q.size.y <= 0) return;
  if (q.fill != FillMethod::None && q.fillAmount <= 0) return;
  Vec2 c, s;
  if (q.space == Space::World) {
    c = m.World(q.center);
    s = q.size * m.ppu;
  } else {
    c = m.Screen(q.center);
    s = {q.size.x * m.sx, q.size.y * m.sy};
  }

  SDL_Texture* tex = nullptr;
  float tw = 4, th = 4;
  float u0 = q.u0, v0 = q.v0, u1 = q.u1, v1 = q.v1;
  if (q.texture) {
    Tex* t = TextureFor(q.texture);
    // A quad whose texture is unavailable is skipped, not painted as a white box.
    if (!t) return;
    tex = t->texture;
    tw = static_cast<float>(t->w);
    th = static_cast<float>(t->h);
  } else {
    tex = White();
    if (!tex) return;
    u0 = v0 = 0;
    u1 = v1 = 1;
  }

  SetClip(q.clip, m);
  // Blend mode belongs to the texture, which quads of either kind may share, so it is set for
  // every quad.
  SDL_SetTextureBlendMode(tex, q.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  ++stats_.quads;

  if (q.fill == FillMethod::Radial360 && q.fillAmount < 1) {
    // The copy carries the resolved UVs, since an untextured quad uses the full white texture
    // whatever its own say.
    DrawQuad uv = q;
    uv.u0 = u0, uv.v0 = v0, uv.u1 = u1, uv.v1 = v1;
    DrawRadial(tex, uv, c, s);
    return;
  }
  const float rad = q.rotationDeg * kDegToRad;
  if (q.fill == FillMethod::Horizontal && q.fillAmount < 1) {
    // Keep the left part: the quad's left edge stays put.
    float f = q.fillAmount;
    // Shrinking about the centre would pull in both edges, so the centre moves left by half the
    // lost width. For f = 0.25 and a width of 200 it moves 75 and the width becomes 50: the left
    // edge stays 100 from the old centre.
    float shift = -(1 - f) * s.x * 0.5f;
    // The move follows the quad's own x axis, so a rotated bar also empties towards its left edge;
    // the sine is negated because output y points down.
    c = c + Vec2{std::cos(rad), -std::sin(rad)} * shift;
    s.x *= f;
    u1 = u0 + (u1 - u0) * f;
  }

  SDL_SetTextureColorMod(tex, Byte(q.color.r), Byte(q.color.g), Byte(q.color.b));
  SDL_SetTextureAlphaMod(tex, Byte(q.color.a));
  // A source rectangle cannot have a negative size, so reversed UVs become flip flags and the
  // range is put in ascending order.
  int flip = SDL_FLIP_NONE;
  if (u0 > u1) flip |= SDL_FLIP_HORIZONTAL;
  if (v0 > v1) flip |= SDL_FLIP_VERTICAL;
  float ua = std::min(u0, u1), ub = std::max(u0, u1);
  float va = std::min(v0, v1), vb = std::max(v0, v1);
  SDL_Rect src{static_cast<int>(std::lround(ua * tw)), static_cast<int>(std::lround(va * th)), 0,
               0};
  // Both edges are rounded and then subtracted, so regions sharing a UV edge meet on the same
  // texel. At least one texel is kept, or a nearly empty bar would have nothing to sample.
  src.w = std::max(1, static_cast<int>(std::lround(ub * tw)) - src.x);
  src.h = std::max(1, static_cast<int>(std::lround(vb * th)) - src.y);
  SDL_FRect dst{c.x - s.x * 0.5f, c.y - s.y * 0.5f, s.x, s.y};
  if (q.rotationDeg == 0 && flip == SDL_FLIP_NONE)
    SDL_RenderCopyF(sdl_, tex, &src, &dst);
  else
    SDL_RenderCopyExF(sdl_, tex, &src, &dst, -q.rotationDeg, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
}

// Draws the pie as triangles fanned out from the quad's centre. `q` must already hold UVs that
// suit `tex`, as DrawQuadItem arranges.
void Renderer::DrawRadial(SDL_Texture* tex, const DrawQuad& q, Vec2 c, Vec2 s) {
  Vec2 pts[8];
  int n = RadialOutline(q.fillAmount, pts);
  const float rad = q.rotationDeg * kDegToRad;
  const float cs = std::cos(rad), sn = std::sin(rad);
  SDL_Color col{Byte(q.color.r), Byte(q.color.g), Byte(q.color.b), Byte(q.color.a)};
  auto vertex = [&](Vec2 l) {
    // Local y is up; on screen (y down) a counter-clockwise turn.
    float x = l.x * s.x, y = -l.y * s.y;
    SDL_Vertex v;
    v.position = {c.x + x * cs + y * sn, c.y - x * sn + y * cs};
    v.color = col;
    // v runs against local y: the top, l.y = 0.5, takes v0 and the bottom v1.
    v.tex_coord = {q.u0 + (l.x + 0.5f) * (q.u1 - q.u0), q.v0 + (0.5f - l.y) * (q.v1 - q.v0)};
    return v;
  };
  // Room for the centre and all 8 outline slots; those would make 7 triangles, hence 21 indices
  // below.
  SDL_Vertex verts[9];
  verts[0] = vertex({0, 0});
  for (int i = 0; i < n; ++i) verts[i + 1] = vertex(pts[i]);
  int idx[21];
  int ni = 0;
  // n outline points make n - 1 triangles. A quarter has 3 points and gives (0, 1, 2) and (0, 2,
  // 3).
  for (int i = 1; i < n; ++i) {
    idx[ni++] = 0;
    idx[ni++] = i;
    idx[ni++] = i + 1;
  }
  // The tint travels in the vertices, so modulation left on this shared texture by an earlier quad
  // is put back to neutral.
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_RenderGeometry(sdl_, tex, verts, n + 1, idx, ni);
}

// ---- text ----

GlyphAtlas* Renderer::AtlasFor(float px) {
  // The font is looked up once; if there is none, the error is logged once and not for every text.
  if (!fontTried_) {
    fontTried_ = true;
    font_ = Font::Default();
    if (!font_) Log::Error("no font: texts are not drawn");
  }
  if (!font_) return nullptr;
  // Keys count quarter pixels, so 24.1 gives 96 and shares the 24 px atlas. The atlas is built
  // from the key and not from px, so that AtlasTexture can work the same key out again from its
  // size.
  int key = static_cast<int>(std::lround(px * 4));
  AtlasEntry& e = atlases_[key];
  if (!e.atlas) e.atlas = std::make_unique<GlyphAtlas>(font_, key / 4.0f);
  e.lastUse = frame_;
  return e.atlas.get();
}

SDL_Texture* Renderer::AtlasTexture(GlyphAtlas& atlas) {
  int key = static_cast<int>(std::lround(atlas.PixelSize() * 4));
  AtlasEntry& e = atlases_[key];
  const Image& page = atlas.Page();
  // Call this after layout, which may add glyphs to the page and mark it dirty; a texture fetched
  // earlier would lack them.
  if (e.texture && !atlas.Dirty()) return e.texture;
  if (e.texture && (e.w != page.width || e.h != page.height)) {
    SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
  }
  if (!e.texture) e.texture = MakeTexture(sdl_, page.width, page.height);
  // The dirty flag is still set here, so a later draw tries again.
  if (!e.texture) return nullptr;
  SDL_UpdateTexture(e.texture, nullptr, page.rgba.data(), page.width * 4);
  e.w = page.width;
  e.h = page.height;
  atlas.ClearDirty();
  ++stats_.textureUploads;
  return e.texture;
}

void Renderer::DrawTextItem(const DrawText& t, const Mapping& m) {
  if (t.text.empty() || t.color.a <= 0 || t.pixelSize <= 0) return;
  // The box and the glyph size in output pixels.
  Vec2 boxMin, boxSize;
  float px;
  if (t.space == Space::World) {
    // World texts: boxMin is the top-left corner (y up), sizes in world units.
    boxMin = m.World(t.boxMin);
    boxSize = t.boxSize * m.ppu;
    px = t.pixelSize * m.ppu;
  } else {
    boxMin = m.Screen(t.boxMin);
    boxSize = {t.boxSize.x * m.sx, t.boxSize.y * m.sy};
    px = t.pixelSize * m.sy;
  }
  if (px < 1) return;
  // Animated sizes would make a new atlas every frame. Up to 64 px sizes snap to whole pixels
  // and glyphs are copied 1:1 (scaled glyphs lose their pixel alignment); larger ones snap to
  // steps of 4 px and the glyphs are scaled the rest of the way.
  float atlasPx = px <= 64 ? std::round(px) : std::round(px / 4) * 4;
  // For example 70 px uses the 72 px atlas with k = 0.972.
  float k = px <= 64 ? 1.0f : px / atlasPx;
  GlyphAtlas* atlas = AtlasFor(atlasPx);
  if (!atlas) return;

  LayoutOptions opt;
  // Layout works in atlas pixels, so the box is divided by k here and the glyph positions are
  // multiplied by k when drawn. Line breaks then suit the size on screen.
  opt.boxSize = boxSize * (1 / k);
  opt.maxWidth = t.wrap ? opt.boxSize.x : 0;
  opt.hAlign = t.hAlign;
  opt.vAlign = t.vAlign;
  TextLayout layout(font_);
  layout.LayoutInto(block_, t.text, atlasPx, opt, atlas);
  if (block_.quads.empty()) return;
  SDL_Texture* tex = AtlasTexture(*atlas);
  if (!tex) return;

  SetClip(t.clip, m);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  ++stats_.texts;

  // Whole-pixel origins keep glyphs copied 1:1 on the pixel grid, where filtering does not soften
  // them.
  const float ox = std::round(boxMin.x), oy = std::round(boxMin.y);
  const float rad = t.rotationDeg * kDegToRad;
  const float cs = std::cos(rad), sn = std::sin(rad);
  const Vec2 pivot{ox + boxSize.x * 0.5f, oy + boxSize.y * 0.5f};
  // Draws the whole label once in one colour at an offset. The outline and the text itself are
  // both made of such passes over the same layout.
  auto pass = [&](Color color, float alpha, Vec2 offset) {
    SDL_SetTextureColorMod(tex, Byte(color.r), Byte(color.g), Byte(color.b));
    SDL_SetTextureAlphaMod(tex, Byte(alpha));
    for (const GlyphQuad& g : block_.quads) {
      SDL_Rect src{g.atlasX, g.atlasY, static_cast<int>(g.x1 - g.x0),
                   static_cast<int>(g.y1 - g.y0)};
      if (src.w <= 0 || src.h <= 0) continue;
      SDL_FRect dst{ox + g.x0 * k + offset.x, oy + g.y0 * k + offset.y, src.w * k, src.h * k};
      ++stats_.glyphs;
      if (t.rotationDeg == 0) {
        SDL_RenderCopyF(sdl_, tex, &src, &dst);
        continue;
      }
      // Turn each glyph's centre about the box centre, and the glyph with it.
      float gx = dst.x + dst.w * 0.5f - pivot.x, gy = dst.y + dst.h * 0.5f - pivot.y;
      dst.x = pivot.x + gx * cs + gy * sn - dst.w * 0.5f;
      dst.y = pivot.y - gx * sn + gy * cs - dst.h * 0.5f;
      SDL_RenderCopyExF(sdl_, tex, &src, &dst, -t.rotationDeg, nullptr, SDL_FLIP_NONE);
    }
  };
  // The outline is the label stamped in a circle round its place.
  if (t.outlinePx > 0 && t.outlineColor.a > 0) {
    float o = t.outlinePx * (t.space == Space::World ? m.ppu : m.sy);
    // A thinner offset would hardly show beyond the glyph edges.
    o = std::max(o, 0.75f);
    // Wider outlines need more stamps, or the gaps between them would show on curves and corners.
    int dirs = o > 2.5f ? 16 : 8;
    for (int i = 0; i < dirs; ++i) {
      float a = 2 * kPi * i / dirs;
      // A faded label fades its outline with it.
      pass(t.outlineColor, t.outlineColor.a * t.color.a, {o * std::cos(a), o * std::sin(a)});
    }
  }
  // Comes last so that the text covers the inner part of the outline stamps.
  pass(t.color, t.color.a, {});
}

// ---- offscreen ----

OffscreenTarget::OffscreenTarget(int w, int h) {
  // Leaves renderer_ null, as the failures below do; Render then returns an empty image.
  if (w <= 0 || h <= 0) return;
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface_) {
    Log::Error(std::string("offscreen surface failed: ") + SDL_GetError());
    return;
  }
  // Draws straight into surface_, so no window is needed and Pixels can read the result from
  // memory.
  sdl_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_) {
    Log::Error(std::string("software renderer failed: ") + SDL_GetError());
    return;
  }
  renderer_ = std::make_unique<Renderer>(sdl_);
}

OffscreenTarget::~OffscreenTarget() {
  // Order matters: the renderer's textures need sdl_ to be alive, and sdl_ draws into surface_, so
  // each goes before what it depends on.
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
}

Image OffscreenTarget::Render(const Engine& engine) {
  if (!renderer_) return {};
  renderer_->RenderFrame(engine);
  SDL_RenderPresent(sdl_);
  return Pixels();
}

Image OffscreenTarget::Pixels() const {
  if (!surface_) return {};
  // SDL queues draw calls; without the flush, the surface could lack the latest ones.
  SDL_RenderFlush(sdl_);
  Image img(surface_->w, surface_->h);
  SDL_LockSurface(surface_);
  const auto* base = static_cast<const uint8_t*>(surface_->pixels);
  for (int y = 0; y < img.height; ++y) {
    // Surface rows may be padded, so each starts at a multiple of the pitch and only its pixels
    // are copied.
    const uint8_t* row = base + static_cast<size_t>(y) * surface_->pitch;
    std::copy(row, row + img.width * 4, img.At(0, y));
  }
  SDL_UnlockSurface(surface_);
  // A screenshot is opaque whatever the blending left in the alpha channel.
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

// Builds and drops a renderer with all its textures on every call; for several frames, one
// OffscreenTarget kept alive reuses them.
Image RenderOffscreen(const Engine& engine, int w, int h) {
  OffscreenTarget target(w, h);
  return target.Render(engine);
}

}  // namespace eng
