/*
 * Exercises text measurement, line breaking, alignment, UTF-8 decoding, the glyph atlas, rendered
 * text images and font loading on the default font. The layout, atlas and image tests share a
 * fixture that fetches the font before a test body runs and offers two shortcuts: the width of a
 * string and the strings of its wrapped lines. Expected values come mostly from the font's own
 * metrics, advances and kerning, or from a second layout, rather than from fixed pixel numbers.
 * Pixel tests take the quads of a layout as the map of where ink may be and compare bitmaps with
 * it. Loading failures are checked through the log, whose listener is shared state that must be
 * put back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"

namespace {

using eng::Font;
using eng::GlyphAtlas;
using eng::HAlign;
using eng::LayoutOptions;
using eng::TextBlock;
using eng::TextLayout;
using eng::VAlign;

// Records what was logged while it lives, keeping stderr quiet.
struct LogCapture {
  // Holds Error lines only, in the order they were logged; a test clears it between cases to count
  // the reports of a single load.
  std::vector<std::string> errors;
  LogCapture() {
    eng::Log::SetEcho(false);
    // The listener captures this object's address, so it must not outlive the object.
    eng::Log::SetListener([this](eng::LogLevel level, const std::string& line) {
      if (level == eng::LogLevel::Error) errors.push_back(line);
    });
  }
  ~LogCapture() {
    // The destructor body runs before the members are destroyed, so the listener is gone before
    // errors is. Echo is a static setting and would otherwise stay off for later tests.
    eng::Log::SetListener({});
    eng::Log::SetEcho(true);
  }
};

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = Font::Default();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use font without a
    // null check.
    ASSERT_NE(font, nullptr) << "needs " << Font::DefaultPath() << " (fonts-dejavu-core)";
  }
  // Leaves wrapping out: for text with newlines this is the width of the widest line, and trailing
  // spaces add nothing.
  float Width(const std::string& s, float px = 32) const {
    return TextLayout(font).PreferredWidth(s, px);
  }
  // Gives the wrapped lines as substrings of the source. A maxWidth of 0 means no wrapping.
  std::vector<std::string> Lines(const std::string& s, float maxWidth, float px = 32) const {
    LayoutOptions o;
    o.maxWidth = maxWidth;
    const TextBlock b = TextLayout(font).Layout(s, px, o);
    std::vector<std::string> out;
    // begin and end are byte offsets into s with end exclusive, so spaces and newlines dropped at
    // a break show up as missing from the slices.
    for (const auto& line : b.lines) out.push_back(s.substr(line.begin, line.end - line.begin));
    return out;
  }
  std::shared_ptr<Font> font;
};

// ---------------------------------------------------------------------------------------------
// Measurement

TEST_F(TextTest, WidthGrowsWithTextAndScalesWithSize) {
  const std::string text = "Press again to exit game";
  float previous = 0;
  for (size_t n = 1; n <= text.size(); ++n) {
    // "Press " measures the same as "Press", so the strict comparison below would fail at n = 6.
    if (text[n - 1] == ' ') continue;  // trailing spaces do not count
    const float w = Width(text.substr(0, n));
    EXPECT_GT(w, previous) << text.substr(0, n);
    previous = w;
  }
  for (const char* s : {"STAGE 12", "0123456789", "AV"}) {
    // Doubling the size must double the width to within a thousandth of a pixel, which would not
    // hold if advances were rounded to whole pixels.
    EXPECT_NEAR(Width(s, 64), 2 * Width(s, 32), 1e-3) << s;
    EXPECT_NEAR(Width(s, 16) * 4, Width(s, 64), 1e-3) << s;
  }
}

TEST_F(TextTest, WidthsAddUpWithKerningAtTheJoin) {
  const float px = 32;
  // Splitting a line anywhere: the halves plus the kerning pair across the cut.
  struct Split {
    const char* left;
    const char* right;
  };
  for (const Split& s : {Split{"STAGE", " 12"}, Split{"Boss : ", "Iron Jaw"}, Split{"A", "V"},
                         Split{"T", "o"}, Split{"Ir", "on"}}) {
    const std::string whole = std::string(s.left) + s.right;
    // Takes the last byte of the left half and the first of the right as code points, which works
    // because the samples are plain ASCII.
    const float kern = font->Kerning(font->GlyphFor(whole[std::string(s.left).size() - 1]),
                                     font->GlyphFor(s.right[0]), px);
    // A left half ending in spaces is measured without them, so measure it with a stand-in.
    const float left = std::string(s.left).back() == ' '
                           ? Width(std::string(s.left) + "|", px) -
                                 font->Advance(font->GlyphFor('|'), px) -
                                 font->Kerning(font->GlyphFor(' '), font->GlyphFor('|'), px)
                           : Width(s.left, px);
    // Each half already contains its own inner kerning, so only the pair across the cut is added.
    // For "A" and "V" that is the whole kerning of "AV".
    EXPECT_NEAR(Width(whole, px), left + kern + Width(s.right, px), 1e-3) << whole;
  }
}

TEST_F(TextTest, KerningTightensKnownPairs) {
  const float px = 64;
  for (const char* pair : {"AV", "To", "LT", "Ta"}) {
    const int a = font->GlyphFor(pair[0]), b = font->GlyphFor(pair[1]);
    const float plain = font->Advance(a, px) + font->Advance(b, px);
    // Kerning is a signed offset added to the pen, so a tighter pair has a negative value.
    EXPECT_LT(font->Kerning(a, b, px), -1.0f) << pair;
    EXPECT_NEAR(Width(pair, px), plain + font->Kerning(a, b, px), 1e-3) << pair;
    // And the second glyph is drawn where the kerned pen puts it.
    const TextBlock spaced = TextLayout(font).Layout(std::string{pair[0], ' ', pair[1]}, px);
    const TextBlock kerned = TextLayout(font).Layout(pair, px);
    // Fatal, because the comparison below indexes both quads.
    ASSERT_EQ(kerned.quads.size(), 2u);
    const float spaceAdvance = font->Advance(font->GlyphFor(' '), px);
    // Taking the space's advance off the spaced pair leaves roughly the unkerned distance. The
    // extra pixel allows for quads being snapped to whole pixels.
    EXPECT_LT(kerned.quads[1].x0 - kerned.quads[0].x0,
              spaced.quads[1].x0 - spaced.quads[0].x0 - spaceAdvance + 1)
        << pair;
  }
}

TEST_F(TextTest, MetricsAndLineStack) {
  const eng::FontMetrics m = font->Metrics(32);
  EXPECT_GT(m.ascent, 20);
  // Descent lies below the baseline and is negative, which is why heights are written as ascent -
  // descent.
  EXPECT_LT(m.descent, 0);
  EXPECT_NEAR(m.lineHeight, m.ascent - m.descent + m.lineGap, 1e-4);
  const TextLayout layout(font);
  EXPECT_NEAR(layout.Measure("STAGE", 32).y, m.ascent - m.descent, 1e-3);
  // Three lines are two full line steps plus the bare height of one line: the line gap counts
  // between lines but not after the last.
  EXPECT_NEAR(layout.Measure("a\nb\nc", 32).y, m.ascent - m.descent + 2 * m.lineHeight, 1e-3);
  // Empty text has no lines at all, so its height is 0 and not that of one blank line.
  EXPECT_EQ(layout.Measure("", 32).x, 0);
  EXPECT_EQ(layout.Measure("", 32).y, 0);
}

// ---------------------------------------------------------------------------------------------
// Line breaking

TEST_F(TextTest, WrapsAtSpacesAndHonoursNewlines) {
  struct Case {
    const char* text;
    const char* fitTo;  // max width = the width of this text; nullptr = no wrapping
    float slack;        // added to that width
    std::vector<std::string> lines;
  };
  // Newlines separate lines, so "Hi\n" gives a second, empty line and "\n\n" gives three, while ""
  // gives none. "\r\n" is a single break, and leading spaces are kept although trailing ones are
  // dropped.
  const std::vector<Case> cases = {
      {"Press again to exit game", nullptr, 0, {"Press again to exit game"}},
      {"Press again to exit game", "Press again to", 0, {"Press again to", "exit game"}},
      {"Press again to exit game", "Press again to", -1, {"Press again", "to exit game"}},
      {"Press again", "Press again", 0, {"Press again"}},  // an exact fit stays on one line
      {"Press   again", "Press", 1, {"Press", "again"}},   // spaces at the break vanish
      {"Boss\nIron Jaw", nullptr, 0, {"Boss", "Iron Jaw"}},
      {"STAGE 12\nBoss : Iron Jaw", "Boss : Iron", 0, {"STAGE 12", "Boss : Iron", "Jaw"}},
      {"a\r\nb", nullptr, 0, {"a", "b"}},
      {"Hi\n", nullptr, 0, {"Hi", ""}},
      {"\n\n", nullptr, 0, {"", "", ""}},
      {"  indented", nullptr, 0, {"  indented"}},
      {"trailing   ", nullptr, 0, {"trailing"}},
      {"", nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    // Limits are written as text so that they follow the font. With a slack of -1, "Press again
    // to" is one pixel too wide and "to" moves down to the next line.
    const float maxWidth = c.fitTo ? Width(c.fitTo) + c.slack : 0;
    EXPECT_EQ(Lines(c.text, maxWidth), c.lines) << c.text << " within " << maxWidth;
  }
}

TEST_F(TextTest, GreedyWrapAtEveryWidth) {
  const std::string text = "Press again to exit game";
  const std::vector<std::string> words = {"Press", "again", "to", "exit", "game"};
  float widestWord = 0;
  for (const std::string& w : words) widestWord = std::max(widestWord, Width(w));
  // Starting at the widest word means no word has to be split between letters, which would spoil
  // the rejoining with single spaces. The fractional step also tries widths that are not whole
  // pixels.
  for (float maxWidth = widestWord; maxWidth < 460; maxWidth += 3.7f) {
    const std::vector<std::string> lines = Lines(text, maxWidth);
    std::string joined;
    size_t word = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(Width(lines[i]), maxWidth + 1e-3) << lines[i];
      joined += (i ? " " : "") + lines[i];
      // A line holds one word more than it has spaces, so word becomes the index of the next
      // line's first word. After "Press again" it is 2, which is "to".
      word += std::count(lines[i].begin(), lines[i].end(), ' ') + 1;
      // Greedy: the next word would not have fitted on this line.
      if (i + 1 < lines.size()) {
        EXPECT_GT(Width(lines[i] + " " + words[word]), maxWidth);
      }
    }
    // Rejoining with single spaces must restore the text, so no word is lost, repeated or
    // reordered.
    EXPECT_EQ(joined, text) << "within " << maxWidth;
  }
}

TEST_F(TextTest, WordWiderThanTheLineBreaksBetweenLetters) {
  const std::string word = "Unbreakable";
  const float maxWidth = Width("Unbr");
  const std::vector<std::string> lines = Lines(word, maxWidth);
  // "Unbr" fills the first line exactly and the remaining "eakable" is too wide for one more,
  // hence at least three lines.
  ASSERT_GE(lines.size(), 3u);
  std::string joined;
  for (const std::string& l : lines) {
    EXPECT_LE(Width(l), maxWidth + 1e-3) << l;
    joined += l;
  }
  // The pieces join without a separator: no hyphen is inserted and no letter dropped.
  EXPECT_EQ(joined, word);
  // Narrower than one letter: one letter a line, never an endless loop.
  EXPECT_EQ(Lines("WW", 1).size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Alignment

TEST_F(TextTest, AlignsInsideTheBox) {
  const float px = 32;
  const eng::Vec2 box{400, 100};
  const std::string text = "STAGE 12";
  const float w = Width(text, px);
  const eng::FontMetrics m = font->Metrics(px);
  // A single line is ascent - descent high, without the line gap, and this is the height used for
  // vertical alignment.
  const float h = m.ascent - m.descent;
  struct Case {
    HAlign h;
    VAlign v;
    // Expected left end of the line and top of the block, both measured from the box's top left
    // corner.
    float x, top;
  };
  const Case cases[] = {
      {HAlign::Left, VAlign::Top, 0, 0},
      {HAlign::Center, VAlign::Top, (box.x - w) / 2, 0},
      {HAlign::Right, VAlign::Top, box.x - w, 0},
      {HAlign::Left, VAlign::Middle, 0, (box.y - h) / 2},
      {HAlign::Center, VAlign::Middle, (box.x - w) / 2, (box.y - h) / 2},
      {HAlign::Right, VAlign::Bottom, box.x - w, box.y - h},
      {HAlign::Center, VAlign::Bottom, (box.x - w) / 2, box.y - h},
  };
  for (const Case& c : cases) {
    LayoutOptions o;
    o.boxSize = box;
    o.hAlign = c.h;
    o.vAlign = c.v;
    const TextBlock b = TextLayout(font).Layout(text, px, o);
    SCOPED_TRACE(testing::Message() << "h " << int(c.h) << " v " << int(c.v));
    ASSERT_EQ(b.lines.size(), 1u);
    EXPECT_NEAR(b.lines[0].x, c.x, 1e-3);
    EXPECT_NEAR(b.origin.x, c.x, 1e-3);
    EXPECT_NEAR(b.origin.y, c.top, 1e-3);
    // The baseline is rounded to a whole pixel while the origin keeps its fraction, so this can be
    // an exact comparison.
    EXPECT_EQ(b.lines[0].baseline, std::round(c.top + m.ascent));
    // The ink follows: capitals sit on the baseline and start near the line's left end.
    const eng::Bounds ink = b.Ink();
    EXPECT_NEAR(ink.max.y, b.lines[0].baseline, 1);  // round letters overshoot a little
    // The tolerance leaves room for the blank margin beside the first letter and for the snapping
    // of quads to pixels.
    EXPECT_NEAR(ink.min.x, c.x + 2, 3);
    EXPECT_NEAR(ink.max.x, c.x + w, 3);
    EXPECT_GE(ink.min.y, 0);
    EXPECT_LE(ink.max.y, box.y);
  }
}

TEST_F(TextTest, EachLineAlignsOnItsOwn) {
  const std::string text = "STAGE 12\nBoss : Iron Jaw\n0";
  for (HAlign align : {HAlign::Left, HAlign::Center, HAlign::Right}) {
    LayoutOptions o;
    o.boxSize = {500, 0};
    o.hAlign = align;
    const TextBlock b = TextLayout(font).Layout(text, 32, o);
    ASSERT_EQ(b.lines.size(), 3u);
    const float k = align == HAlign::Left ? 0 : (align == HAlign::Center ? 0.5f : 1.0f);
    for (const auto& line : b.lines) EXPECT_NEAR(line.x, (500 - line.width) * k, 1e-3);
    EXPECT_LT(b.lines[0].baseline, b.lines[1].baseline);
    // Both baselines are rounded, so their distance may differ from the exact two line steps by up
    // to one pixel.
    EXPECT_NEAR(b.lines[2].baseline - b.lines[0].baseline, 2 * font->Metrics(32).lineHeight, 1);
  }
}

TEST_F(TextTest, QuadsSitOnWholePixels) {
  LayoutOptions o;
  // The fractional box size makes centred positions fractional too, so quads land on whole pixels
  // only if the layout rounds them.
  o.boxSize = {333.3f, 77.7f};
  o.hAlign = HAlign::Center;
  o.vAlign = VAlign::Middle;
  for (float px : {13.0f, 16.0f, 32.0f, 64.0f}) {
    const TextBlock b = TextLayout(font).Layout("Boss : Iron Jaw", px, o);
    for (const auto& q : b.quads) {
      EXPECT_EQ(q.x0, std::floor(q.x0));
      EXPECT_EQ(q.y0, std::floor(q.y0));
      EXPECT_EQ(q.x1, std::floor(q.x1));
      EXPECT_EQ(q.y1, std::floor(q.y1));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Preferred width

TEST_F(TextTest, PreferredWidthIgnoresMaxWidth) {
  const TextLayout layout(font);
  for (const char* s : {"Press again to exit game", "Boss : Iron Jaw", "STAGE 12\nBoss : Iron Jaw",
                        "short\nmuch longer line\nmid"}) {
    const float preferred = layout.PreferredWidth(s, 32);
    EXPECT_NEAR(preferred, layout.Layout(s, 32).size.x, 1e-4) << s;
    LayoutOptions narrow;
    // Narrow enough to force wrapping in each sample, so the widest resulting line must be shorter
    // than the preferred width.
    narrow.maxWidth = 60;
    EXPECT_LT(layout.Layout(s, 32, narrow).size.x, preferred) << s;
    // Asked again after the narrow layout, to show that it left nothing behind in the shared
    // TextLayout.
    EXPECT_EQ(layout.PreferredWidth(s, 32), preferred) << s;
    // A box sized from the preferred width (the toast's background) keeps every line whole.
    LayoutOptions fitted;
    fitted.maxWidth = preferred + 30;
    EXPECT_EQ(layout.Layout(s, 32, fitted).lines.size(), layout.Layout(s, 32).lines.size()) << s;
  }
  // With several lines the widest one decides, here the middle one.
  EXPECT_NEAR(layout.PreferredWidth("short\nmuch longer line\nmid", 32),
              layout.PreferredWidth("much longer line", 32), 1e-4);
}

// ---------------------------------------------------------------------------------------------
// UTF-8

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  constexpr char32_t R = eng::utf8::kReplacement;
  struct Case {
    std::string bytes;
    std::u32string expected;
  };
  // The number of replacements depends on where decoding stops. E2 9C is a valid beginning cut
  // short and yields one, while in E0 80 AF the second byte may not follow E0, so the three bytes
  // are replaced one by one. The literal "a\x80" ends before "b" because b would be read as
  // another hex digit, and the string with a zero byte needs its explicit length or it would end
  // after x.
  const Case cases[] = {
      {"A~", U"A~"},
      {"\xC3\x9C", U"\u00DC"},
      {"\xE2\x9C\x93", U"\u2713"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"a\x80"
       "b",
       {U'a', R, U'b'}},                   // stray continuation byte
      {"\xE2\x9C", {R}},                   // truncated at the end
      {"\xE2\x9Cz", {R, U'z'}},            // truncated before a letter
      {"\xC0\xAF", {R, R}},                // overlong '/'
      {"\xE0\x80\xAF", {R, R, R}},         // overlong three-byte form
      {"\xED\xA0\x80", {R, R, R}},         // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", {R, R, R, R}},  // past U+10FFFF
      {"\xF5\xFF\xFE", {R, R, R}},
      {std::string("x\0y", 3), {U'x', 0, U'y'}},
  };
  for (const Case& c : cases) EXPECT_EQ(eng::utf8::Decode(c.bytes), c.expected) << c.bytes;
}

TEST_F(TextTest, MalformedAndUnknownCharactersStillDraw) {
  const TextLayout layout(font);
  // Multi-byte letters are one glyph each, not one per byte.
  const TextBlock accented = layout.Layout(
      "\xC3\x9Cn\xC3\xAF"
      "c\xC3\xB8"
      "d\xC3\xA9",
      32);
  // Seven letters stored in eleven bytes, as four of them take two bytes.
  ASSERT_EQ(accented.quads.size(), 7u);
  EXPECT_EQ(accented.quads[0].codepoint, U'\u00DC');
  EXPECT_NE(accented.quads[0].glyph, font->MissingGlyph());

  // Bad bytes become the replacement character, which the font has.
  const TextBlock bad = layout.Layout(
      "A\xFF\xE2\x9C"
      "B",
      32);
  // A, one replacement for FF, one for the pair E2 9C cut short, and B.
  ASSERT_EQ(bad.quads.size(), 4u);
  EXPECT_EQ(bad.quads[1].codepoint, eng::utf8::kReplacement);
  EXPECT_EQ(bad.quads[1].glyph, font->GlyphFor(eng::utf8::kReplacement));
  EXPECT_TRUE(font->HasGlyph(eng::utf8::kReplacement));

  // A code point the font lacks draws the font's missing-glyph box, taking room.
  ASSERT_FALSE(font->HasGlyph(0xE000));
  // The bytes EE 80 80 are the valid encoding of U+E000, so decoding succeeds and only the glyph
  // lookup falls back.
  const TextBlock unknown = layout.Layout(
      "A\xEE\x80\x80"
      "B",
      32);
  ASSERT_EQ(unknown.quads.size(), 3u);
  EXPECT_EQ(unknown.quads[1].glyph, font->MissingGlyph());
  EXPECT_GT(unknown.quads[1].x1 - unknown.quads[1].x0, 4);
  EXPECT_GT(layout.PreferredWidth("A\xEE\x80\x80"
                                  "B",
                                  32),
            layout.PreferredWidth("AB", 32));
}

// ---------------------------------------------------------------------------------------------
// Glyph atlas

TEST_F(TextTest, AtlasRasterizesOnceAndReportsChanges) {
  GlyphAtlas atlas(font, 16);
  const TextLayout layout(font);
  EXPECT_FALSE(atlas.Dirty());
  // No size is passed here: the layout uses the atlas's own 16 px and adds the glyphs it needs.
  const TextBlock first = layout.Layout("STAGE 12", atlas);
  EXPECT_TRUE(atlas.Dirty());
  const size_t glyphs = atlas.GlyphCount();
  EXPECT_GT(glyphs, 0u);
  // Resets the flag so that the next check reports only glyphs added after this point.
  atlas.ClearDirty();

  // The same text again rasterizes nothing and gives the same quads.
  const TextBlock again = layout.Layout("STAGE 12", atlas);
  EXPECT_FALSE(atlas.Dirty());
  EXPECT_EQ(atlas.GlyphCount(), glyphs);
  ASSERT_EQ(again.quads.size(), first.quads.size());
  // u0 is relative to the page width, so equal values also mean the page did not grow in between.
  for (size_t i = 0; i < first.quads.size(); ++i) EXPECT_EQ(again.quads[i].u0, first.quads[i].u0);

  // With or without an atlas, the layout is the same.
  const TextBlock plain = layout.Layout("STAGE 12", 16);
  ASSERT_EQ(plain.quads.size(), first.quads.size());
  for (size_t i = 0; i < plain.quads.size(); ++i) {
    EXPECT_EQ(plain.quads[i].x0, first.quads[i].x0);
    EXPECT_EQ(plain.quads[i].y1, first.quads[i].y1);
  }

  // None of these three letters occurs in "STAGE 12", so they must be rasterized now.
  layout.Layout("Jaw", atlas);
  EXPECT_TRUE(atlas.Dirty());
  EXPECT_GT(atlas.GlyphCount(), glyphs);
}

TEST_F(TextTest, AtlasUvsPointAtTheGlyphBitmap) {
  GlyphAtlas atlas(font, 32);
  const TextBlock b = TextLayout(font).Layout("Boss : Iron Jaw", atlas);
  // Taken after the layout, which is what puts the glyphs on the page.
  const eng::Image& page = atlas.Page();
  ASSERT_FALSE(b.quads.empty());
  for (const auto& q : b.quads) {
    // A quad is as large as its bitmap, one texel per pixel, so its size also bounds the area to
    // scan.
    const int w = static_cast<int>(q.x1 - q.x0), h = static_cast<int>(q.y1 - q.y0);
    EXPECT_FLOAT_EQ(q.u0 * page.width, q.atlasX);
    EXPECT_FLOAT_EQ(q.v1 * page.height, q.atlasY + h);
    // Ink inside the rectangle, a clear ring around it, white everywhere.
    int ink = 0;
    // Runs from -1 up to and including w and h, one pixel beyond the glyph on each side. Ink there
    // could show at the glyph's edges when the texture is sampled with filtering.
    for (int y = -1; y <= h; ++y)
      for (int x = -1; x <= w; ++x) {
        const uint8_t* p = page.At(q.atlasX + x, q.atlasY + y);
        // The bitwise and is 255 only when all three colour bytes are; coverage lives in alpha
        // alone.
        EXPECT_EQ(p[0] & p[1] & p[2], 255);
        const bool inside = x >= 0 && y >= 0 && x < w && y < h;
        if (inside) {
          ink += p[3] > 128;
        } else {
          ASSERT_EQ(p[3], 0) << "glyph " << q.glyph << " bleeds at " << x << "," << y;
        }
      }
    EXPECT_GT(ink, 0) << "glyph " << q.glyph;
  }
}

TEST_F(TextTest, AtlasGrowsKeepingGlyphsInPlace) {
  GlyphAtlas atlas(font, 30);
  const TextLayout layout(font);
  const TextBlock first = layout.Layout("A", atlas);
  ASSERT_EQ(first.quads.size(), 1u);
  // Refers to the block laid out before the growth, so it keeps the old atlas position for the
  // comparisons below.
  const auto& a = first.quads[0];
  const int aw = static_cast<int>(a.x1 - a.x0), ah = static_cast<int>(a.y1 - a.y0);
  std::vector<uint8_t> before;
  // Alpha is saved row by row; the final loop walks in the same order so that a single running
  // index matches.
  for (int y = 0; y < ah; ++y)
    for (int x = 0; x < aw; ++x) before.push_back(atlas.Page().At(a.atlasX + x, a.atlasY + y)[3]);
  const uint32_t version = atlas.PageVersion();
  const int width = atlas.Page().width, height = atlas.Page().height;
  auto shared = atlas.SharedPage();

  std::string many;
  // Covers U+0021 to U+017E without the control range 7F to 9F, which makes 317 characters, enough
  // to outgrow the first page.
  for (char32_t c = 0x21; c < 0x17F; ++c) {
    if (c >= 0x7F && c < 0xA0) continue;
    char buf[4];
    // Writes the character as one or two UTF-8 bytes, the comma expression giving the count.
    // U+00E9 becomes C0 | 3 = C3 and 80 | 29 = A9.
    const size_t n = c < 0x80 ? (buf[0] = static_cast<char>(c), 1)
                              : (buf[0] = static_cast<char>(0xC0 | (c >> 6)),
                                 buf[1] = static_cast<char>(0x80 | (c & 0x3F)), 2);
    many.append(buf, n);
  }
  atlas.Preload(many);
  const TextBlock after = layout.Layout("A", atlas);

  EXPECT_GT(atlas.PageVersion(), version);
  EXPECT_GT(atlas.Page().width * atlas.Page().height, width * height);
  EXPECT_EQ(shared->width, atlas.Page().width) << "the shared page grows in place";
  // Texture coordinates depend on the page size, so a block records the page version it was made
  // for and an older block can be recognised as outdated.
  EXPECT_EQ(after.atlasPageVersion, atlas.PageVersion());
  ASSERT_EQ(after.quads.size(), 1u);
  EXPECT_EQ(after.quads[0].atlasX, a.atlasX);
  EXPECT_EQ(after.quads[0].atlasY, a.atlasY);
  // The texel position stays fixed while u0 is recomputed for the new width, so multiplying them
  // back gives the old atlasX.
  EXPECT_FLOAT_EQ(after.quads[0].u0 * atlas.Page().width, a.atlasX);
  size_t i = 0;
  for (int y = 0; y < ah; ++y)
    for (int x = 0; x < aw; ++x)
      ASSERT_EQ(atlas.Page().At(a.atlasX + x, a.atlasY + y)[3], before[i++]);
}

// ---------------------------------------------------------------------------------------------
// Text images

TEST_F(TextTest, ImageHasCoverageExactlyWhereGlyphsAre) {
  const float px = 32;
  const std::string text = "I I";
  const eng::TextImage ti = eng::RenderText(text, *font, px);
  const TextBlock b = TextLayout(font).Layout(text, px);
  // The space moves the pen but produces no quad.
  ASSERT_EQ(b.quads.size(), 2u);
  ASSERT_FALSE(ti.image.Empty());
  EXPECT_GE(ti.image.width, std::ceil(ti.size.x));
  EXPECT_GE(ti.image.height, std::ceil(ti.size.y));
  int inside[2] = {0, 0};
  for (int y = 0; y < ti.image.height; ++y)
    for (int x = 0; x < ti.image.width; ++x) {
      const uint8_t* p = ti.image.At(x, y);
      // Converts the pixel's centre to layout coordinates. With an origin of 2, pixel 5 has its
      // centre at 3.5, so a centre never falls exactly on a whole-pixel quad edge.
      const float lx = x - ti.origin.x + 0.5f, ly = y - ti.origin.y + 0.5f;
      int hit = -1;
      for (int q = 0; q < 2; ++q)
        if (lx > b.quads[q].x0 && lx < b.quads[q].x1 && ly > b.quads[q].y0 && ly < b.quads[q].y1)
          hit = q;
      EXPECT_EQ(p[0] & p[1] & p[2], 255) << "white, tinted when drawn";
      if (hit < 0) {
        ASSERT_EQ(p[3], 0) << "ink outside the glyphs at " << x << "," << y;
      } else {
        // Counts fully opaque pixels only, so antialiased edges do not help to reach the threshold
        // below.
        inside[hit] += p[3] == 255;
      }
    }
  // The stems of both letters are solid.
  EXPECT_GT(inside[0], 40);
  EXPECT_GT(inside[1], 40);

  EXPECT_TRUE(eng::RenderTextImage("", *font, px).Empty());
  // Text of spaces alone may give either no image or one whose first pixel is transparent; both
  // are accepted.
  EXPECT_TRUE(eng::RenderTextImage("   ", *font, px).Empty() ||
              eng::RenderTextImage("   ", *font, px).rgba[3] == 0);
}

TEST_F(TextTest, OutlineSurroundsTheFillAndStaysDark) {
  const float px = 32;
  // Fill and outline differ strongly in red, 255 against 0, so the red byte tells which of them a
  // pixel shows.
  const eng::Color fill{1, 0.9f, 0.2f, 1}, dark{0, 0, 0, 1};
  const eng::Image plain = eng::RenderTextImage("STAGE 12", *font, px, fill);
  for (float outline : {1.0f, 2.0f, 3.0f}) {
    SCOPED_TRACE(outline);
    eng::TextImageStyle style;
    style.fill = fill;
    style.outlinePx = outline;
    style.outline = dark;
    const eng::TextImage ti = eng::RenderText("STAGE 12", *font, px, style);
    // The image grows by whole pixels on both sides, so a fractional outline width would be
    // rounded up.
    const int pad = static_cast<int>(std::ceil(outline));
    EXPECT_EQ(ti.image.width, plain.width + 2 * pad);
    EXPECT_EQ(ti.image.height, plain.height + 2 * pad);
    int ring = 0, far = 0;
    for (int y = 0; y < ti.image.height; ++y)
      for (int x = 0; x < ti.image.width; ++x) {
        const uint8_t* p = ti.image.At(x, y);
        // Shifts back by the padding to find the same spot in the plain image; the result is
        // negative inside the left and top margins.
        const int px0 = x - pad, py0 = y - pad;
        const bool inPlain = px0 >= 0 && py0 >= 0 && px0 < plain.width && py0 < plain.height;
        // Spots outside the plain image count as having no fill.
        const int fillAlpha = inPlain ? plain.At(px0, py0)[3] : 0;
        if (fillAlpha == 255) {
          EXPECT_EQ(p[0], 255);  // the fill is untouched where it is solid
          EXPECT_EQ(p[3], 255);
        }
        // Nearest plain ink within the outline's reach?
        bool nearInk = false;
        // Searches a square of 2 * pad + 1 pixels a side, 5 by 5 for an outline of 2. Its corners
        // reach a little further than a round outline would, so the check is slightly lenient
        // there.
        const int reach = pad;
        for (int dy = -reach; dy <= reach && !nearInk; ++dy)
          for (int dx = -reach; dx <= reach && !nearInk; ++dx) {
            const int sx = px0 + dx, sy = py0 + dy;
            nearInk = sx >= 0 && sy >= 0 && sx < plain.width && sy < plain.height &&
                      plain.At(sx, sy)[3] > 0;
          }
        // With no fill beneath and almost full opacity, the colour can only come from the outline.
        // Fainter edge pixels are left out of the count.
        if (fillAlpha == 0 && p[3] > 200) {
          ++ring;
          EXPECT_LT(p[0], 40) << "outline pixels are dark";
        }
        if (!nearInk) far += p[3] > 0;
      }
    EXPECT_GT(ring, 100);
    EXPECT_EQ(far, 0) << "no coverage beyond the outline's reach";
  }
}

TEST_F(TextTest, ShadowFallsOnTheOffsetSide) {
  eng::TextImageStyle style;
  style.shadowOffset = {0, 3};
  style.shadow = {0, 0, 0, 1};
  const eng::TextImage ti = eng::RenderText("I", *font, 32, style);
  const eng::TextImage plain = eng::RenderText("I", *font, 32);
  // A purely vertical offset of 3 adds three rows, and they go below the text, which is why the
  // origin stays put.
  EXPECT_EQ(ti.image.height, plain.image.height + 3);
  EXPECT_EQ(ti.origin.y, plain.origin.y);
  // Below the stem's foot: shadow; above its top: nothing.
  const TextBlock b = TextLayout(font).Layout("I", 32);
  // The middle of the letter hits its stem; adding the origin turns layout coordinates into image
  // coordinates.
  const int cx = static_cast<int>((b.quads[0].x0 + b.quads[0].x1) / 2 + ti.origin.x);
  // y1 is exclusive, so this is the first row under the letter. The shadow shows in three rows
  // from here, and foot + 1 is the middle one.
  const int foot = static_cast<int>(b.quads[0].y1 + ti.origin.y);
  const int head = static_cast<int>(b.quads[0].y0 + ti.origin.y);
  EXPECT_EQ(ti.image.At(cx, foot + 1)[3], 255);
  // The default fill is white, so a dark pixel here must be shadow and not the letter itself.
  EXPECT_LT(ti.image.At(cx, foot + 1)[0], 10);
  EXPECT_EQ(ti.image.At(cx, head - 1)[3], 0);
}

// ---------------------------------------------------------------------------------------------
// Loading

TEST(FontLoad, MissingOrBrokenFilesAreReported) {
  LogCapture log;
  EXPECT_EQ(Font::Load("/nonexistent/whirlwood/none.ttf"), nullptr);
  // Exactly one report per failed load, and it has to name the path.
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_NE(log.errors[0].find("/nonexistent/whirlwood/none.ttf"), std::string::npos);

  std::ifstream in(Font::DefaultPath(), std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<uint8_t> real((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // The truncated copies below read up to 4096 bytes from the start, so a missing or short file
  // has to end the test here.
  ASSERT_GT(real.size(), 4096u);
  const std::vector<std::vector<uint8_t>> broken = {
      {},
      {'h', 'e', 'l', 'l', 'o'},
      std::vector<uint8_t>(real.begin(), real.begin() + 12),    // just the header
      std::vector<uint8_t>(real.begin(), real.begin() + 4096),  // cut short
      std::vector<uint8_t>(64 * 1024, 0xAB),
  };
  for (const auto& data : broken) {
    log.errors.clear();
    EXPECT_EQ(Font::LoadFromMemory(data, "broken"), nullptr) << data.size() << " bytes";
    ASSERT_EQ(log.errors.size(), 1u);
    // Data from memory has no path, so the name passed by the caller identifies it in the message.
    EXPECT_NE(log.errors[0].find("broken"), std::string::npos);
  }
  // Whoever holds on to the missing font still gets empty, harmless answers.
  const TextLayout none(nullptr);
  EXPECT_EQ(none.PreferredWidth("STAGE 12", 32), 0);
  EXPECT_EQ(none.Measure("STAGE 12", 32).y, 0);
  EXPECT_TRUE(none.Layout("STAGE 12", 32).lines.empty());

  log.errors.clear();
  // The counterpart to the broken cases: the same bytes, complete, load without an error and map
  // letters as the default font does.
  const auto copy = Font::LoadFromMemory(real, "copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(copy->GlyphFor('A'), Font::Default()->GlyphFor('A'));
}

}  // namespace
