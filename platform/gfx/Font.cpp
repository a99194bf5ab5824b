/*
 * Decodes UTF-8, loads TrueType data for stb_truetype and packs rasterized glyphs into one growing
 * RGBA page. Font bytes are checked and parsed at load; the lookup caches that fill up later are
 * guarded by a mutex. GlyphAtlas turns a code point into a glyph index through the font, finds a
 * free cell on a shelf, enlarging the page when none fits, and writes coverage into alpha. Results
 * are cached by glyph and subpixel step, so a glyph already placed is not rasterized again.
 */
#include "platform/gfx/Font.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/engine/Log.h"

// Kept static so another module embedding stb_truetype cannot clash with ours.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace eng {

// ---------------------------------------------------------------------------------------------
// UTF-8

namespace utf8 {

// Takes the payload bits of the lead byte, then appends six bits per continuation byte: E2 82 AC
// starts at 2, becomes 0x82 and ends as U+20AC.
char32_t Next(std::string_view s, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  // Length and the allowed range of the second byte (which rules out overlong forms,
  // surrogates and values past U+10FFFF); later bytes are plain continuation bytes.
  int length = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
    // E0 80 80 would be an overlong U+0000 and ED A0 80 the surrogate U+D800; narrowing the second
    // byte rejects both.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence, so one byte is
    // consumed and decoding still advances.
    ++pos;
    return kReplacement;
  }
  size_t i = pos + 1;
  for (int k = 1; k < length; ++k, ++i) {
    // For E2 82 41 the third byte fails, pos is left on 41 and the next call returns 'A'.
    if (i >= s.size() || byte(i) < lo || byte(i) > hi) {
      pos = i;  // the maximal invalid subpart ends before the offending byte
      return kReplacement;
    }
    cp = (cp << 6) | (byte(i) & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  pos = i;
  return cp;
}

std::u32string Decode(std::string_view s) {
  std::u32string out;
  // No byte yields more than one code point, so the byte count is an upper bound.
  out.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) out.push_back(Next(s, pos));
  return out;
}

}  // namespace utf8

// ---------------------------------------------------------------------------------------------
// Font

struct Font::Impl {
  // info keeps a pointer into this buffer, so it must stay unchanged as long as the font lives.
  std::vector<uint8_t> data;
  stbtt_fontinfo info{};
  bool hasKerning = false;
  std::array<int, 128> asciiGlyph{};  // looked up at load: the common case needs no lock
  // Guards the two caches below; the fields above are settled once the Font constructor ends and
  // are read without it.
  mutable std::mutex mutex;
  mutable std::unordered_map<char32_t, int> glyphCache;
  mutable std::unordered_map<uint32_t, int16_t> kernCache;
};

namespace {

// Reads big-endian. Widening before the shift keeps a first byte of 0x80 or more from overflowing
// a signed int.
uint32_t ReadU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// stb_truetype trusts its input; check that the table directory and every table lie inside
// the data so a truncated or foreign file is rejected instead of read past its end.
bool LooksLikeFont(const std::vector<uint8_t>& data, int& offset) {
  // stb reads a collection's first font offset from bytes 12 to 15, so 16 bytes must exist before
  // the call below.
  if (data.size() < 16) return false;
  offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
  if (offset < 0 || static_cast<uint64_t>(offset) + 12 > data.size()) return false;
  const uint8_t* dir = data.data() + offset;
  const uint32_t tables = (uint32_t{dir[4]} << 8) | dir[5];
  // A 12-byte header is followed by 16 bytes per table: 10 tables at offset 0 need 172 bytes.
  if (tables == 0 || offset + 12 + uint64_t{tables} * 16 > data.size()) return false;
  for (uint32_t t = 0; t < tables; ++t) {
    const uint8_t* rec = dir + 12 + t * 16;
    // Added in 64 bits, since two large 32-bit values could wrap to a small sum and pass. Table
    // offsets count from the start of the data, not from the directory.
    if (uint64_t{ReadU32(rec + 8)} + ReadU32(rec + 12) > data.size()) return false;
  }
  return true;
}

}  // namespace

Font::Font(std::unique_ptr<Impl> impl, std::string name)
    : impl_(std::move(impl)), name_(std::move(name)) {
  const stbtt_fontinfo* info = &impl_->info;
  impl_->hasKerning = info->kern != 0 || info->gpos != 0;
  // Must be settled before the loop, which stores it for absent characters. A font without '?'
  // leaves it at glyph 0.
  if (stbtt_IsGlyphEmpty(info, 0)) missingGlyph_ = stbtt_FindGlyphIndex(info, '?');
  for (int c = 0; c < 128; ++c) {
    const int g = stbtt_FindGlyphIndex(info, c);
    impl_->asciiGlyph[c] = g != 0 ? g : missingGlyph_;
  }
}

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    Log::Error("font: cannot open " + path + ": " + std::strerror(errno));
    return nullptr;
  }
  std::vector<uint8_t> data;
  uint8_t buffer[64 * 1024];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    data.insert(data.end(), buffer, buffer + n);
  // fread() returns 0 both at the end and on an error, so the stream is asked before it is closed.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    Log::Error("font: cannot read " + path);
    return nullptr;
  }
  return LoadFromMemory(std::move(data), path);
}

std::shared_ptr<Font> Font::LoadFromMemory(std::vector<uint8_t> data, const std::string& name) {
  auto impl = std::make_unique<Impl>();
  // Moved to its final owner first, because stbtt_InitFont() records the buffer's address; moving
  // the unique_ptr later leaves that buffer where it is.
  impl->data = std::move(data);
  int offset = 0;
  if (!LooksLikeFont(impl->data, offset) ||
      !stbtt_InitFont(&impl->info, impl->data.data(), offset)) {
    Log::Error("font: " + name + " is not a TrueType font (" + std::to_string(impl->data.size()) +
               " bytes)");
    return nullptr;
  }
  // std::make_shared cannot reach the private constructor.
  return std::shared_ptr<Font>(new Font(std::move(impl), name));
}

std::string Font::DefaultPath() {
#if defined(WHIRLWOOD_WEB)
  return "/fonts/DejaVuSans-Bold.ttf";
#elif defined(WHIRLWOOD_FONT_DIR)
  // Joined by literal concatenation, so the macro has to expand to a quoted string.
  return WHIRLWOOD_FONT_DIR "/DejaVuSans-Bold.ttf";
#else
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
#endif
}

// The lock is held while loading, so simultaneous first callers wait for one attempt and share its
// result, null included.
std::shared_ptr<Font> Font::Default() {
  static std::mutex mutex;
  static std::shared_ptr<Font> font;
  static bool tried = false;
  std::lock_guard<std::mutex> lock(mutex);
  if (!tried) {
    tried = true;
    font = Load(DefaultPath());
    if (!font) Log::Error("font: no default font; text will not be drawn");
  }
  return font;
}

// Divides by the font's units per em: with 2048 units, 32 px gives 1/64.
float Font::Scale(float pxSize) const {
  return stbtt_ScaleForMappingEmToPixels(&impl_->info, pxSize);
}

FontMetrics Font::Metrics(float pxSize) const {
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
  const float s = Scale(pxSize);
  // descent is negative, so subtracting it adds: 1900, -480 and gap 0 at a scale of 1/64 give a
  // line height of 37.19.
  return {ascent * s, descent * s, gap * s, (ascent - descent + gap) * s};
}

// Caches the final answer, with the missing glyph already substituted, so absent code points are
// searched for once as well.
int Font::GlyphFor(char32_t codepoint) const {
  if (codepoint < 128) return impl_->asciiGlyph[codepoint];
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto [it, added] = impl_->glyphCache.try_emplace(codepoint, 0);
  if (added) {
    // The range check also keeps the cast to int from turning a huge value negative.
    const int g =
        codepoint <= 0x10FFFF ? stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) : 0;
    it->second = g != 0 ? g : missingGlyph_;
  }
  return it->second;
}

// Asks the font directly, because GlyphFor() returns a substitute and cannot show that a code
// point is absent.
bool Font::HasGlyph(char32_t codepoint) const {
  return codepoint <= 0x10FFFF &&
         stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) != 0;
}

int Font::AdvanceUnits(int glyph) const {
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&impl_->info, glyph, &advance, &bearing);
  return advance;
}

float Font::Advance(int glyph, float pxSize) const { return AdvanceUnits(glyph) * Scale(pxSize); }

// Packs both 16-bit glyph indices into one key, left in the high half: 36 and 57 become
// 0x00240039. A reversed pair is a different key, as it may kern differently.
int Font::KerningUnits(int left, int right) const {
  if (!impl_->hasKerning) return 0;
  // The GPOS walk visits every lookup; a pair is looked up once.
  const uint32_t key =
      (static_cast<uint32_t>(left) << 16) | (static_cast<uint32_t>(right) & 0xFFFF);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto [it, added] = impl_->kernCache.try_emplace(key, int16_t{0});
  if (added)
    it->second = static_cast<int16_t>(stbtt_GetGlyphKernAdvance(&impl_->info, left, right));
  return it->second;
}

float Font::Kerning(int left, int right, float pxSize) const {
  return KerningUnits(left, right) * Scale(pxSize);
}

GlyphBox Font::BitmapBox(int glyph, float pxSize, float shiftX) const {
  GlyphBox box;
  const float s = Scale(pxSize);
  stbtt_GetGlyphBitmapBoxSubpixel(&impl_->info, glyph, s, s, shiftX, 0, &box.x0, &box.y0, &box.x1,
                                  &box.y1);
  return box;
}

bool Font::IsBlank(int glyph) const { return stbtt_IsGlyphEmpty(&impl_->info, glyph) != 0; }

void Font::Rasterize(int glyph, float pxSize, float shiftX, uint8_t* out, int width, int height,
                     int stride) const {
  const float s = Scale(pxSize);
  stbtt_MakeGlyphBitmapSubpixel(&impl_->info, out, width, height, stride, s, s, shiftX, 0, glyph);
}

// ---------------------------------------------------------------------------------------------
// GlyphAtlas

namespace {

constexpr uint8_t kTransparentWhite[4] = {255, 255, 255, 0};

// A new Image is transparent black, which filtering would blend into glyph edges as a dark fringe.
void FillTransparentWhite(Image& image) {
  for (size_t i = 0; i < image.rgba.size(); i += 4)
    std::memcpy(&image.rgba[i], kTransparentWhite, 4);
}

}  // namespace

// Steps divide the pixel evenly: at 12 px the pen can sit at 0, 0.25, 0.5 or 0.75.
int GlyphAtlas::SubpixelStepsFor(float pxSize) {
  // Half a pixel of rounding is visible in small text, invisible in large.
  if (pxSize < 24) return 4;
  if (pxSize < 56) return 2;
  return 1;
}

GlyphAtlas::GlyphAtlas(std::shared_ptr<const Font> font, float pxSize, int maxPageSize)
    : font_(std::move(font)),
      px_(pxSize),
      steps_(SubpixelStepsFor(pxSize)),
      maxPage_(std::max(64, maxPageSize)) {
  const int start = std::min(maxPage_, pxSize <= 32 ? 128 : 256);
  page_ = std::make_shared<Image>(start, start);
  FillTransparentWhite(*page_);
  // A one-pixel transparent border all round keeps filtering from picking up a neighbour.
  shelfBottom_ = 1;
}

// Doubles one side, taking the width unless it is already the larger or at its limit: 128x128
// becomes 256x128, then 256x256.
bool GlyphAtlas::Grow() {
  Image& page = *page_;
  if (page.width >= maxPage_ && page.height >= maxPage_) return false;
  const bool wider = page.width <= page.height && page.width < maxPage_;
  Image bigger(wider ? page.width * 2 : page.width, wider ? page.height : page.height * 2);
  FillTransparentWhite(bigger);
  // Copied row by row because widening changes the row stride.
  for (int y = 0; y < page.height; ++y)
    std::memcpy(bigger.At(0, y), page.At(0, y), static_cast<size_t>(page.width) * 4);
  page = std::move(bigger);  // in place: holders of SharedPage() see the new size
  ++pageVersion_;
  dirty_ = true;
  return true;
}

// A 9x12 glyph needs a 10x13 cell, the extra pixel being the gap to the right and below. It
// accepts a row 18 high (5 wasted, limit 7) but opens a new row rather than use one 21 high, if
// there is room.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
  // Shelves: rows as tall as their first glyph; a glyph goes to the row that wastes the least
  // height, or opens a new row when every fitting row would waste a lot.
  const int cellW = w + 1, cellH = h + 1;
  for (;;) {
    const Image& page = *page_;
    Shelf* best = nullptr;
    for (Shelf& shelf : shelves_) {
      if (shelf.height < cellH || shelf.x + cellW > page.width) continue;
      if (!best || shelf.height < best->height) best = &shelf;
    }
    // The extra 1 is the left border, since new rows start at x = 1.
    const bool roomBelow = shelfBottom_ + cellH <= page.height && cellW + 1 <= page.width;
    if (best && (best->height - cellH <= cellH / 2 + 1 || !roomBelow)) {
      x = best->x;
      y = best->y;
      best->x += cellW;
      return true;
    }
    if (roomBelow) {
      // best must not be used after this push, which can relocate the shelves.
      shelves_.push_back({shelfBottom_, cellH, 1 + cellW});
      x = 1;
      y = shelfBottom_;
      shelfBottom_ += cellH;
      return true;
    }
    // After growth the search starts over, as a wider page also lengthens the existing rows.
    if (!Grow()) return false;
  }
}

AtlasGlyph GlyphAtlas::Glyph(int glyph, int subpixel) {
  subpixel = std::clamp(subpixel, 0, steps_ - 1);
  // With 4 steps, glyph 40 at step 3 gets key 163. Without the clamp above, a step of 4 would
  // collide with the next glyph's key.
  const uint32_t key = static_cast<uint32_t>(glyph) * steps_ + subpixel;
  if (auto it = index_.find(key); it != index_.end()) return entries_[it->second];

  AtlasGlyph entry;
  entry.advance = font_->Advance(glyph, px_);
  const float shift = static_cast<float>(subpixel) / steps_;
  const GlyphBox box = font_->BitmapBox(glyph, px_, shift);
  entry.xoff = box.x0;
  entry.yoff = box.y0;
  // Blank glyphs such as a space take no room but are still cached below, with w = 0 and their
  // advance.
  if (box.Width() > 0 && box.Height() > 0 && !font_->IsBlank(glyph)) {
    int x = 0, y = 0;
    if (!Place(box.Width(), box.Height(), x, y)) {
      if (!warnedFull_) {
        warnedFull_ = true;
        Log::Warn("font: glyph atlas for " + font_->Name() + " at " + std::to_string(px_) +
                  " px is full; further glyphs are left out");
      }
      return entry;  // not remembered, so it is tried again; the caller still gets the advance
    }
    entry.x = x;
    entry.y = y;
    entry.w = box.Width();
    entry.h = box.Height();
    scratch_.assign(static_cast<size_t>(entry.w) * entry.h, 0);
    font_->Rasterize(glyph, px_, shift, scratch_.data(), entry.w, entry.h, entry.w);
    // Row pointers are taken after Place(), because growth there replaces the pixel buffer.
    Image& page = *page_;
    for (int row = 0; row < entry.h; ++row) {
      uint8_t* dst = page.At(x, y + row);
      const uint8_t* src = &scratch_[static_cast<size_t>(row) * entry.w];
      // Only alpha is written; the page fill already made the colour white.
      for (int col = 0; col < entry.w; ++col) dst[col * 4 + 3] = src[col];
    }
    dirty_ = true;
  }
  // The current size is the index that the push below gives the entry.
  index_.emplace(key, static_cast<uint32_t>(entries_.size()));
  entries_.push_back(entry);
  return entries_.back();
}

AtlasGlyph GlyphAtlas::Codepoint(char32_t codepoint, int subpixel) {
  return Glyph(font_->GlyphFor(codepoint), subpixel);
}

void GlyphAtlas::Preload(std::string_view utf8Text) {
  for (size_t pos = 0; pos < utf8Text.size();) {
    const char32_t cp = utf8::Next(utf8Text, pos);
    // Control characters, line breaks included, get no cells.
    if (cp < 0x20 || cp == 0x7F) continue;
    const int glyph = font_->GlyphFor(cp);
    for (int s = 0; s < steps_; ++s) Glyph(glyph, s);
  }
}

}  // namespace eng
