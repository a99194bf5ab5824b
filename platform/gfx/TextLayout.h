#pragma once
// Lays text out into glyph quads inside a box, measures it, and renders it into images.
//
// Text is UTF-8. '\n' starts a new line ("\r\n" works too), a tab counts as a space and other
// control characters take no room. With a max width, lines wrap at spaces; a word longer than
// the whole width is broken between letters. Spaces at the end of a line count neither for its
// width nor for its alignment.
//
// Quads land on whole pixels relative to the box (pens keep a fraction, see GlyphAtlas), so
// text is sharp when the renderer puts the box on a whole pixel.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/gfx/DrawList.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"

namespace eng {

struct LayoutOptions {
  float maxWidth = 0;  // wrap to stay within this many pixels; 0 = no wrapping
  Vec2 boxSize;        // the box to align in; 0 on an axis = the text's own measured size
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  float lineSpacing = 1;  // scales the font's baseline-to-baseline distance
};

struct GlyphQuad {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels, relative to the box's top-left
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas UVs; all 0 when laid out without an atlas
  int atlasX = 0, atlasY = 0;            // the bitmap's top-left in the atlas page
  int glyph = 0;
  int subpixel = 0;  // which pen fraction the bitmap was rasterized for
  int line = 0;
  char32_t codepoint = 0;
};

struct TextLine {
  float x = 0;         // left end of the line's advances, in the box
  float baseline = 0;  // whole pixels, in the box
  float width = 0;
  int firstQuad = 0, quadCount = 0;
  size_t begin = 0, end = 0;  // bytes of the text on this line, trailing spaces left out
};

struct TextBlock {
  std::vector<GlyphQuad> quads;  // drawn glyphs only (no quads for spaces)
  std::vector<TextLine> lines;   // empty for empty text
  // Widest line by the height of the line stack: ascent - descent for one line, plus one line
  // advance for each further line.
  Vec2 size;
  Vec2 origin;  // where that measured block's top-left sits in the box
  float pxSize = 0;
  uint32_t atlasPageVersion = 0;  // the atlas page the UVs were computed for

  // Union of the quads; zero bounds when nothing is drawn.
  Bounds Ink() const;
};

class TextLayout {
 public:
  // A null font (none could be loaded) lays everything out empty and measures it as zero.
  explicit TextLayout(std::shared_ptr<const Font> font);
  const Font* GetFont() const { return font_.get(); }

  TextBlock Layout(std::string_view text, float pxSize, const LayoutOptions& options = {}) const;
  // Same layout with UVs: glyphs come from (and are rasterized into) the atlas, at its size.
  TextBlock Layout(std::string_view text, GlyphAtlas& atlas,
                   const LayoutOptions& options = {}) const;
  // Reuses `out`'s storage, so laying out every frame allocates nothing once warm.
  void LayoutInto(TextBlock& out, std::string_view text, float pxSize, const LayoutOptions& options,
                  GlyphAtlas* atlas = nullptr) const;

  // Width of the longest line, never wrapped.
  float PreferredWidth(std::string_view text, float pxSize) const;
  // The measured size of the layout with this max width (0 = no wrapping).
  Vec2 Measure(std::string_view text, float pxSize, float maxWidth = 0) const;

 private:
  std::shared_ptr<const Font> font_;
};

// Text as a picture, for labels the renderer caches as textures. A white fill with no outline
// gives the plain coverage image to tint when drawing; a dark outline stays dark under a tint.
struct TextImageStyle {
  Color fill{1, 1, 1, 1};
  float outlinePx = 0;  // 1..3 px reads well on busy backgrounds
  Color outline{0, 0, 0, 0.8f};
  Vec2 shadowOffset;  // a drop shadow of the (outlined) text, when not zero
  Color shadow{0, 0, 0, 0.5f};
  float maxWidth = 0;
  HAlign align = HAlign::Center;  // of lines of different widths
  float lineSpacing = 1;
};

struct TextImage {
  Image image;  // straight alpha; covers the measured block, the ink and the effects
  Vec2 origin;  // whole pixels: where the measured block's top-left sits in the image
  Vec2 size;    // the measured block (TextBlock::size)
};

TextImage RenderText(std::string_view text, const Font& font, float pxSize,
                     const TextImageStyle& style = {});
// Copies glyphs from the atlas instead of rasterizing them again.
TextImage RenderText(std::string_view text, GlyphAtlas& atlas, const TextImageStyle& style = {});

Image RenderTextImage(std::string_view text, const Font& font, float pxSize,
                      Color fill = {1, 1, 1, 1}, float outlinePx = 0,
                      Color outline = {0, 0, 0, 0.8f});

}  // namespace eng
