/*
 * Turns UTF-8 text into positioned glyph quads, and optionally into a finished picture. Text is
 * decoded into items with advances and kerning, then cut into line spans; measuring stops there,
 * while layout goes on to align the spans and snap their glyphs to the pixel grid. When an atlas
 * is given, texture coordinates are filled in last, once the page has its final size. RenderText
 * builds on that layout: it copies glyph coverage out of the atlas page and stacks shadow, outline
 * and fill. Items and spans live in per-thread scratch that the next measure or layout call on the
 * same thread overwrites.
 */
#include "platform/gfx/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {
namespace {

struct Item {
  char32_t cp = 0;
  // Range in the source text; a multi-byte character covers several bytes, so item indexes and
  // byte offsets differ.
  uint32_t byteBegin = 0, byteEnd = 0;
  int glyph = 0;
  float advance = 0;
  float kernBefore = 0;  // with the previous item, used unless a line starts here
  bool space = false;    // a break opportunity, trimmed at line ends
  bool newline = false;
};

// One output line as a half-open range of items, with the bytes it shows.
struct Span {
  size_t start = 0, end = 0;  // items; end excludes trailing spaces
  float width = 0;
  size_t byteBegin = 0, byteEnd = 0;
};

// Scratch reused between calls so a label laid out every frame does not allocate.
struct Scratch {
  std::vector<Item> items;
  std::vector<Span> spans;
};
// One scratch per thread, so threads do not share the vectors. The contents last only until the
// next call that fills them; copy out what must survive.
Scratch& LocalScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// Skipped characters produce no item, so later code must go through byteBegin and byteEnd to get
// back to the text.
void Collect(const Font& font, std::string_view text, float pxSize, std::vector<Item>& items) {
  items.clear();
  const float scale = font.Scale(pxSize);
  int previous = -1;
  for (size_t pos = 0; pos < text.size();) {
    const size_t begin = pos;
    char32_t cp = utf8::Next(text, pos);
    if (cp == '\n') {
      Item item;
      item.cp = cp;
      item.byteBegin = static_cast<uint32_t>(begin);
      item.byteEnd = static_cast<uint32_t>(pos);
      item.newline = true;
      items.push_back(item);
      // No kerning across a line break: the next glyph is treated as the first.
      previous = -1;
      continue;
    }
    // A tab becomes one ordinary space, so it is also a place to break.
    if (cp == '\t') cp = ' ';
    // The skip leaves `previous` alone, so glyphs on either side of a control character are kerned
    // as neighbours. It also drops the '\r' of a "\r\n" pair.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) continue;  // controls take no room
    Item item;
    item.cp = cp;
    item.byteBegin = static_cast<uint32_t>(begin);
    item.byteEnd = static_cast<uint32_t>(pos);
    item.glyph = font.GlyphFor(cp);
    item.advance = font.AdvanceUnits(item.glyph) * scale;
    if (previous >= 0) item.kernBefore = font.KerningUnits(previous, item.glyph) * scale;
    item.space = cp == ' ';
    items.push_back(item);
    previous = item.glyph;
  }
}

// Greedy line breaking; the first glyph of a line always fits, however wide.
void BreakLines(const std::vector<Item>& items, float maxWidth, size_t textSize,
                std::vector<Span>& spans) {
  spans.clear();
  const size_t n = items.size();
  // No items means no lines at all, and callers test for that. A lone "\n" is different: it gives
  // two empty lines.
  if (n == 0) return;
  const auto emit = [&](size_t start, size_t end, float width) {
    Span s{start, end, width, textSize, textSize};
    // An empty line gets an empty byte range at its first item; one after the final '\n' has no
    // item and keeps textSize for both ends.
    if (start < n) s.byteBegin = s.byteEnd = items[start].byteBegin;
    if (end > start) s.byteEnd = items[end - 1].byteEnd;
    spans.push_back(s);
  };
  // Lines exactly as wide as the limit (a box sized from PreferredWidth) must not wrap.
  const float limit = maxWidth > 0 ? maxWidth + 1e-3f : std::numeric_limits<float>::infinity();
  constexpr size_t kNone = std::numeric_limits<size_t>::max();
  size_t start = 0;
  for (;;) {
    // `pen` includes spaces, `width` stops at the last visible item. Keeping both is what leaves
    // trailing spaces out of the line's width.
    float pen = 0, width = 0;
    // contentEnd is one past the last non-space item; breakAt is the first space after the latest
    // complete word.
    size_t contentEnd = start, breakAt = kNone;
    float breakWidth = 0;
    size_t k = start;
    bool wrapped = false;
    for (; k < n && !items[k].newline; ++k) {
      const Item& item = items[k];
      const float next = pen + (k > start ? item.kernBefore : 0) + item.advance;
      if (item.space) {
        // True only for the first space of a run that follows a word, so a break drops the whole
        // run. Leading spaces fail the test: they keep their width as an indent and are no break
        // point.
        if (contentEnd == k && k > start) {
          breakAt = k;
          breakWidth = width;
        }
        pen = next;
        continue;
      }
      // With advances of 10, no kerning and maxWidth 35, "ab cd" reaches 40 at 'c', so "ab" is
      // emitted with width 20 and the next line starts at 'c'. Requiring content first means each
      // wrap moves `start` forward; without it a glyph wider than the limit would loop forever.
      if (next > limit && contentEnd > start) {
        if (breakAt != kNone) {
          emit(start, breakAt, breakWidth);
          // Items from here to k are measured again on the new line, because their pen positions
          // and first kerning change.
          start = breakAt;
          while (start < k && items[start].space) ++start;
        } else {
          emit(start, k, width);  // a word wider than the line: break inside it
          start = k;
        }
        wrapped = true;
        break;
      }
      pen = next;
      width = next;
      contentEnd = k + 1;
    }
    if (wrapped) continue;
    // End of a paragraph or of the text. A line of spaces alone comes out empty with width 0.
    emit(start, contentEnd, width);
    if (k >= n) return;
    start = k + 1;  // past the '\n'; text ending in '\n' ends with an empty line
  }
}

}  // namespace

// Starts from the first quad, not from a zero box, so ink lying away from the origin is not
// stretched to reach it. Text of spaces alone has no quads.
Bounds TextBlock::Ink() const {
  if (quads.empty()) return {};
  Bounds b{{quads[0].x0, quads[0].y0}, {quads[0].x1, quads[0].y1}};
  for (const GlyphQuad& q : quads) {
    b.min.x = std::min(b.min.x, q.x0);
    b.min.y = std::min(b.min.y, q.y0);
    b.max.x = std::max(b.max.x, q.x1);
    b.max.y = std::max(b.max.y, q.y1);
  }
  return b;
}

// The font may be null; measuring then gives zero and layout without an atlas gives no lines.
TextLayout::TextLayout(std::shared_ptr<const Font> font) : font_(std::move(font)) {}

TextBlock TextLayout::Layout(std::string_view text, float pxSize,
                             const LayoutOptions& options) const {
  TextBlock block;
  LayoutInto(block, text, pxSize, options, nullptr);
  return block;
}

TextBlock TextLayout::Layout(std::string_view text, GlyphAtlas& atlas,
                             const LayoutOptions& options) const {
  TextBlock block;
  LayoutInto(block, text, atlas.PixelSize(), options, &atlas);
  return block;
}

void TextLayout::LayoutInto(TextBlock& out, std::string_view text, float pxSize,
                            const LayoutOptions& options, GlyphAtlas* atlas) const {
  // An atlas brings its own font and size.
  const Font* fontPtr = atlas ? &atlas->GetFont() : font_.get();
  if (atlas) pxSize = atlas->PixelSize();
  // Clearing keeps the vectors' capacity, so a block reused every frame stops allocating once it
  // is large enough.
  out.quads.clear();
  out.lines.clear();
  out.pxSize = pxSize;
  out.size = {};
  out.origin = {};
  out.atlasPageVersion = atlas ? atlas->PageVersion() : 0;
  if (!fontPtr) return;  // no font could be loaded: nothing to draw, already logged
  const Font& font = *fontPtr;
  Scratch& scratch = LocalScratch();
  Collect(font, text, pxSize, scratch.items);
  BreakLines(scratch.items, options.maxWidth, text.size(), scratch.spans);
  if (scratch.spans.empty()) return;

  const FontMetrics m = font.Metrics(pxSize);
  const float lineAdvance = m.lineHeight * options.lineSpacing;
  float widest = 0;
  for (const Span& s : scratch.spans) widest = std::max(widest, s.width);
  // Lines after the first add one advance each: ascent 30, descent -10, advance 44 and three lines
  // give 40 + 88 = 128. The early return above keeps the unsigned size() - 1 from wrapping.
  out.size = {widest, m.ascent - m.descent + lineAdvance * (scratch.spans.size() - 1)};
  // A box side of zero or less falls back to the text's own size, so lines still align against the
  // widest one.
  const float boxW = options.boxSize.x > 0 ? options.boxSize.x : out.size.x;
  const float boxH = options.boxSize.y > 0 ? options.boxSize.y : out.size.y;
  // A 60-wide line centred in a 100-wide box starts at 20. A line wider than the box gets a
  // negative x when centred or right-aligned, and the glyph placement below must handle that.
  const auto alignX = [&](float width) {
    switch (options.hAlign) {
      case HAlign::Left:
        return 0.0f;
      case HAlign::Center:
        return (boxW - width) * 0.5f;
      case HAlign::Right:
        return boxW - width;
    }
    return 0.0f;
  };
  float top = 0;
  switch (options.vAlign) {
    case VAlign::Top:
      top = 0;
      break;
    case VAlign::Middle:
      top = (boxH - out.size.y) * 0.5f;
      break;
    case VAlign::Bottom:
      top = boxH - out.size.y;
      break;
  }
  out.origin = {alignX(widest), top};

  const int steps = atlas ? atlas->SubpixelSteps() : GlyphAtlas::SubpixelStepsFor(pxSize);
  for (size_t li = 0; li < scratch.spans.size(); ++li) {
    const Span& span = scratch.spans[li];
    TextLine line;
    line.x = alignX(span.width);
    // Rounded from the exact position, not from the previous baseline, so errors do not add up:
    // ascent 16 and advance 20.4 give 16, 36, 57.
    line.baseline = std::round(top + m.ascent + lineAdvance * li);
    line.width = span.width;
    line.firstQuad = static_cast<int>(out.quads.size());
    line.begin = span.byteBegin;
    line.end = span.byteEnd;
    float pen = 0;
    for (size_t k = span.start; k < span.end; ++k) {
      const Item& item = scratch.items[k];
      if (k > span.start) pen += item.kernBefore;
      // Whole pixel plus the nearest rasterized fraction.
      const long q = std::lround(std::floor((line.x + pen) * steps + 0.5f));
      // Division rounding down, since C++ rounds toward zero. With 4 steps, x = 10.3 gives q = 41,
      // pixel 10 and sub 1; q = -3 gives pixel -1 and sub 1. `sub` thus stays within 0 to steps -
      // 1.
      const long ix = q >= 0 ? q / steps : -((-q + steps - 1) / steps);
      const int sub = static_cast<int>(q - ix * steps);
      // Moves on before the empty-box test below, so spaces still take room. The pen itself is
      // never rounded, so snapping errors do not build up along the line.
      pen += item.advance;
      GlyphQuad quad;
      int w = 0, h = 0, xoff = 0, yoff = 0;
      if (atlas) {
        const AtlasGlyph g = atlas->Glyph(item.glyph, sub);
        w = g.w;
        h = g.h;
        xoff = g.xoff;
        yoff = g.yoff;
        quad.atlasX = g.x;
        quad.atlasY = g.y;
      } else {
        const GlyphBox box = font.BitmapBox(item.glyph, pxSize, static_cast<float>(sub) / steps);
        w = box.Width();
        h = box.Height();
        xoff = box.x0;
        yoff = box.y0;
      }
      // Glyphs without pixels get no quad, so quads cannot be matched to characters by index; use
      // codepoint and line instead.
      if (w <= 0 || h <= 0) continue;
      quad.x0 = static_cast<float>(ix + xoff);
      quad.y0 = line.baseline + yoff;
      quad.x1 = quad.x0 + w;
      quad.y1 = quad.y0 + h;
      quad.glyph = item.glyph;
      quad.subpixel = sub;
      quad.line = static_cast<int>(li);
      quad.codepoint = item.cp;
      out.quads.push_back(quad);
    }
    // A line's quads are contiguous from firstQuad, and the count may be 0.
    line.quadCount = static_cast<int>(out.quads.size()) - line.firstQuad;
    out.lines.push_back(line);
  }

  if (atlas) {
    // After every glyph is in: a page that grew midway changed the scale of earlier UVs.
    const float iw = 1.0f / atlas->Page().width, ih = 1.0f / atlas->Page().height;
    for (GlyphQuad& q : out.quads) {
      q.u0 = q.atlasX * iw;
      q.v0 = q.atlasY * ih;
      // Quads are drawn at one page pixel per output pixel, so their size is also their size in
      // the page: atlasX 64 and width 16 on a 512 page give 0.125 to 0.15625.
      q.u1 = (q.atlasX + (q.x1 - q.x0)) * iw;
      q.v1 = (q.atlasY + (q.y1 - q.y0)) * ih;
    }
    out.atlasPageVersion = atlas->PageVersion();
  }
}

// A maxWidth of 0 means no limit, so only '\n' splits the text and the widest of those lines is
// returned.
float TextLayout::PreferredWidth(std::string_view text, float pxSize) const {
  if (!font_) return 0;
  Scratch& scratch = LocalScratch();
  Collect(*font_, text, pxSize, scratch.items);
  BreakLines(scratch.items, 0, text.size(), scratch.spans);
  float widest = 0;
  for (const Span& s : scratch.spans) widest = std::max(widest, s.width);
  return widest;
}

// Uses the plain line height, so the result equals a layout's size only when its lineSpacing is 1.
Vec2 TextLayout::Measure(std::string_view text, float pxSize, float maxWidth) const {
  if (!font_) return {};
  Scratch& scratch = LocalScratch();
  Collect(*font_, text, pxSize, scratch.items);
  BreakLines(scratch.items, maxWidth, text.size(), scratch.spans);
  if (scratch.spans.empty()) return {};
  const FontMetrics m = font_->Metrics(pxSize);
  float widest = 0;
  for (const Span& s : scratch.spans) widest = std::max(widest, s.width);
  return {widest, m.ascent - m.descent + m.lineHeight * (scratch.spans.size() - 1)};
}

// ---------------------------------------------------------------------------------------------
// Text images

namespace {

// Grey-scale dilation by a disc with a soft rim, spreading coverage `radius` pixels out. A solid
// pixel's edge is half a pixel from its centre, so a neighbour d pixels away lies d - 0.5 past
// the edge and is covered by the last half pixel of the radius as well: weight r + 1 - d.
// Nothing reaches further than ceil(radius) pixels.
std::vector<float> Dilate(const std::vector<float>& cov, int w, int h, float radius) {
  struct Tap {
    int dx, dy;
    float weight;
  };
  // The disc is the same for each pixel, so its offsets and weights are worked out once.
  std::vector<Tap> taps;
  const int reach = static_cast<int>(std::ceil(radius));
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
      // For radius 1.5, a neighbour 1 pixel away has weight 1, one 2 pixels away 0.5, and the
      // diagonal (2, 2) drops out.
      const float wgt = std::clamp(radius + 1 - d, 0.0f, 1.0f);
      if (wgt > 0) taps.push_back({dx, dy, wgt});
    }
  std::vector<float> out(cov.size(), 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float best = 0;
      for (const Tap& t : taps) {
        const int sx = x + t.dx, sy = y + t.dy;
        if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
        // The maximum, not a sum, keeps the result within 0 to 1. The centre tap has weight 1, so
        // the ring is at least the glyph's own coverage.
        best = std::max(best, cov[static_cast<size_t>(sy) * w + sx] * t.weight);
      }
      out[static_cast<size_t>(y) * w + x] = best;
    }
  return out;
}

uint8_t ToByte(float v) {
  // Clamping comes first because an out-of-range value would wrap in the cast; undoing
  // premultiplication can land slightly above 1.
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

}  // namespace

TextImage RenderText(std::string_view text, GlyphAtlas& atlas, const TextImageStyle& style) {
  // Needs a font already owned by a shared_ptr; shared_from_this throws otherwise.
  TextLayout layout(atlas.GetFont().shared_from_this());
  LayoutOptions options;
  options.maxWidth = style.maxWidth;
  options.hAlign = style.align;
  options.lineSpacing = style.lineSpacing;
  const TextBlock block = layout.Layout(text, atlas, options);

  TextImage result;
  // The measured text alone, without padding, outline or shadow, so it can be smaller than the
  // image.
  result.size = block.size;
  if (block.lines.empty()) return result;

  // The measured block and the ink (which may overhang it), then room for the effects.
  float rx0 = 0, ry0 = 0, rx1 = block.size.x, ry1 = block.size.y;
  if (!block.quads.empty()) {
    const Bounds ink = block.Ink();
    rx0 = std::min(rx0, ink.min.x);
    ry0 = std::min(ry0, ink.min.y);
    rx1 = std::max(rx1, ink.max.x);
    ry1 = std::max(ry1, ink.max.y);
  }
  const float outlinePx = std::max(0.0f, style.outlinePx);
  const int pad = static_cast<int>(std::ceil(outlinePx));
  // The shadow moves by whole pixels; an offset that rounds to 0 on both axes draws none.
  const int sx = static_cast<int>(std::lround(style.shadowOffset.x));
  const int sy = static_cast<int>(std::lround(style.shadowOffset.y));
  const bool shadow = (sx != 0 || sy != 0) && style.shadow.a > 0;
  // The shadow is cast by the outlined shape, so its offset adds to the padding. Outline 2.5 and
  // shadow (4, -2) give left 3, right 7, up 5, down 3.
  const int left = pad + (shadow ? std::max(0, -sx) : 0);
  const int right = pad + (shadow ? std::max(0, sx) : 0);
  const int up = pad + (shadow ? std::max(0, -sy) : 0);
  const int down = pad + (shadow ? std::max(0, sy) : 0);
  const int x0 = static_cast<int>(std::floor(rx0)), y0 = static_cast<int>(std::floor(ry0));
  const int w = static_cast<int>(std::ceil(rx1)) - x0 + left + right;
  const int h = static_cast<int>(std::ceil(ry1)) - y0 + up + down;
  if (w <= 0 || h <= 0) return result;
  // Where the layout's (0, 0) lands in the image; subtract it to place the picture so that the
  // text sits at the wanted point.
  const int ox = left - x0, oy = up - y0;
  result.origin = {static_cast<float>(ox), static_cast<float>(oy)};

  // Coverage of the glyphs; overlapping neighbours combine like stacked layers.
  std::vector<float> cov(static_cast<size_t>(w) * h, 0.0f);
  // Taken after the layout, which may have grown the page.
  const Image& page = atlas.Page();
  for (const GlyphQuad& q : block.quads) {
    // Quad corners are whole numbers, so these casts lose nothing. The writes below have no bounds
    // check: they rely on the image having been sized from the ink.
    const int qx = static_cast<int>(q.x0) + ox, qy = static_cast<int>(q.y0) + oy;
    const int qw = static_cast<int>(q.x1 - q.x0), qh = static_cast<int>(q.y1 - q.y0);
    for (int row = 0; row < qh; ++row) {
      const uint8_t* src = page.At(q.atlasX, q.atlasY + row);
      float* dst = &cov[static_cast<size_t>(qy + row) * w + qx];
      for (int col = 0; col < qw; ++col) {
        const float a = src[col * 4 + 3] / 255.0f;
        // Two coverages of 0.5 give 0.75, and the result cannot pass 1.
        dst[col] = dst[col] + a - dst[col] * a;
      }
    }
  }
  std::vector<float> ring;
  if (outlinePx > 0) ring = Dilate(cov, w, h, outlinePx);
  const std::vector<float>& silhouette = outlinePx > 0 ? ring : cov;

  result.image = Image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      // Premultiplied, bottom to top: shadow, outline, fill.
      float r = 0, g = 0, b = 0, a = 0;
      // Source-over blending; the call order below is the stacking order.
      const auto over = [&](Color c, float coverage) {
        const float ca = c.a * coverage;
        r = c.r * ca + r * (1 - ca);
        g = c.g * ca + g * (1 - ca);
        b = c.b * ca + b * (1 - ca);
        a = ca + a * (1 - ca);
      };
      if (shadow) {
        // Looks back by the offset to find what casts a shadow here; points outside the image cast
        // none.
        const int px = x - sx, py = y - sy;
        if (px >= 0 && py >= 0 && px < w && py < h)
          over(style.shadow, silhouette[static_cast<size_t>(py) * w + px]);
      }
      if (outlinePx > 0) over(style.outline, ring[i]);
      over(style.fill, cov[i]);
      uint8_t* p = result.image.At(x, y);
      // The image stores straight alpha, so colour is divided back out. An opaque red fill at
      // coverage 0.5 holds r = 0.5 and a = 0.5, and is written as red 255, alpha 128.
      if (a > 0) {
        p[0] = ToByte(r / a);
        p[1] = ToByte(g / a);
        p[2] = ToByte(b / a);
      } else {
        // Empty pixels keep the fill colour so filtering at the edges does not darken it.
        p[0] = ToByte(style.fill.r);
        p[1] = ToByte(style.fill.g);
        p[2] = ToByte(style.fill.b);
      }
      p[3] = ToByte(a);
    }
  return result;
}

TextImage RenderText(std::string_view text, const Font& font, float pxSize,
                     const TextImageStyle& style) {
  // This atlas lasts for one call, so glyphs are rasterized again each time; pass a kept atlas to
  // the other overload when drawing many texts.
  GlyphAtlas atlas(font.shared_from_this(), pxSize);
  return RenderText(text, atlas, style);
}

// Returns the pixels alone and drops size and origin; use RenderText when the text must line up
// with something.
Image RenderTextImage(std::string_view text, const Font& font, float pxSize, Color fill,
                      float outlinePx, Color outline) {
  TextImageStyle style;
  style.fill = fill;
  style.outlinePx = outlinePx;
  style.outline = outline;
  return std::move(RenderText(text, font, pxSize, style).image);
}

}  // namespace eng
