#pragma once
// TrueType fonts (through stb_truetype) and the glyph atlas the renderer draws text from.
//
// Sizes are pixels per em, like a CSS font-size: at 32 px DejaVu Sans Bold has an ascent of
// about 29.7 px and a line height of about 37 px. Everything here works in pixels with y down
// and the pen on the baseline.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gfx/Image.h"

namespace eng {

// UTF-8 decoding that never fails: a malformed sequence (stray continuation byte, truncated
// sequence, overlong form, surrogate, value past U+10FFFF) yields one U+FFFD per maximal
// invalid subpart and decoding carries on after it.
namespace utf8 {
constexpr char32_t kReplacement = 0xFFFD;
// Decodes the code point starting at `pos` and moves `pos` past it. `pos` must be < s.size().
char32_t Next(std::string_view s, size_t& pos);
std::u32string Decode(std::string_view s);
}  // namespace utf8

struct FontMetrics {
  float ascent = 0;      // baseline to the top of the tallest glyphs (positive)
  float descent = 0;     // baseline to the bottom of descenders (negative)
  float lineGap = 0;     // extra space the font asks for between lines
  float lineHeight = 0;  // baseline to baseline: ascent - descent + lineGap
};

// Whole-pixel box of a glyph's bitmap relative to the pen on the baseline (y down).
struct GlyphBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int Width() const { return x1 - x0; }
  int Height() const { return y1 - y0; }
};

class Font : public std::enable_shared_from_this<Font> {
 public:
  // Both log an error line and return nullptr when the file is missing or is not a font.
  static std::shared_ptr<Font> Load(const std::string& path);
  static std::shared_ptr<Font> LoadFromMemory(std::vector<uint8_t> data,
                                              const std::string& name = "<memory>");
  // DejaVu Sans Bold from the system font folder (desktop) or the page's embedded files
  // (browser). Loaded once; a failure is logged once and gives nullptr from then on.
  static std::shared_ptr<Font> Default();
  static std::string DefaultPath();

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& Name() const { return name_; }

  float Scale(float pxSize) const;  // font units to pixels
  FontMetrics Metrics(float pxSize) const;

  // Glyph index to draw for a code point. Code points the font lacks map to its missing glyph
  // (the .notdef box), or to '?' when that glyph is blank.
  int GlyphFor(char32_t codepoint) const;
  bool HasGlyph(char32_t codepoint) const;
  int MissingGlyph() const { return missingGlyph_; }

  float Advance(int glyph, float pxSize) const;
  // Extra advance (usually negative) between two neighbouring glyphs.
  float Kerning(int left, int right, float pxSize) const;
  int AdvanceUnits(int glyph) const;
  int KerningUnits(int left, int right) const;

  // The bitmap box of a glyph drawn with the pen `shiftX` (0..1) pixels right of a whole pixel.
  GlyphBox BitmapBox(int glyph, float pxSize, float shiftX = 0) const;
  bool IsBlank(int glyph) const;
  // Renders 8-bit coverage for the box BitmapBox() gives with the same arguments.
  void Rasterize(int glyph, float pxSize, float shiftX, uint8_t* out, int width, int height,
                 int stride) const;

 private:
  struct Impl;
  Font(std::unique_ptr<Impl> impl, std::string name);

  std::unique_ptr<Impl> impl_;
  std::string name_;
  int missingGlyph_ = 0;
};

// One glyph in the atlas page.
struct AtlasGlyph {
  int x = 0, y = 0, w = 0, h = 0;  // rectangle in the page; w == 0 for blank glyphs
  int xoff = 0, yoff = 0;          // bitmap top-left relative to the pen on the baseline
  float advance = 0;               // pixels
};

// Glyph bitmaps of one font at one pixel size, rasterized on first use into a single RGBA page
// (white, coverage in alpha, transparent white between glyphs so filtering never darkens edges).
// Pens are placed on whole pixels plus one of SubpixelSteps() fractions, each fraction its own
// rasterization, so text stays sharp without bilinear smearing and spacing stays exact.
// The page starts small and doubles as needed; growth keeps every glyph at its pixel position,
// but normalised UVs change with the page size, so re-run layouts when PageVersion() moves.
// Not thread-safe: use it from the thread that draws.
class GlyphAtlas {
 public:
  GlyphAtlas(std::shared_ptr<const Font> font, float pxSize, int maxPageSize = 4096);

  const Font& GetFont() const { return *font_; }
  float PixelSize() const { return px_; }
  int SubpixelSteps() const { return steps_; }
  static int SubpixelStepsFor(float pxSize);

  // Rasterizes on first use. `subpixel` is 0..SubpixelSteps()-1.
  AtlasGlyph Glyph(int glyph, int subpixel = 0);
  AtlasGlyph Codepoint(char32_t codepoint, int subpixel = 0);
  // Rasterizes every glyph of the text in every subpixel position ahead of time.
  void Preload(std::string_view utf8Text);
  size_t GlyphCount() const { return entries_.size(); }

  const Image& Page() const { return *page_; }
  // The same page for a texture registry; it changes in place (see Dirty()).
  std::shared_ptr<const Image> SharedPage() const { return page_; }
  // True after any glyph was added or the page grew, until ClearDirty() (after re-uploading).
  bool Dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }
  // Bumps whenever the page changes size.
  uint32_t PageVersion() const { return pageVersion_; }

 private:
  struct Shelf {
    int y = 0, height = 0, x = 0;
  };
  bool Place(int w, int h, int& x, int& y);
  bool Grow();

  std::shared_ptr<const Font> font_;
  float px_;
  int steps_;
  int maxPage_;
  std::shared_ptr<Image> page_;
  std::vector<Shelf> shelves_;
  int shelfBottom_ = 0;
  std::unordered_map<uint32_t, uint32_t> index_;  // glyph * steps + subpixel -> entry
  std::vector<AtlasGlyph> entries_;
  std::vector<uint8_t> scratch_;
  bool dirty_ = false;
  bool warnedFull_ = false;
  uint32_t pageVersion_ = 1;
};

}  // namespace eng
