/*
 * Times three kinds of text work on the default font: laying out a label, filling a glyph atlas,
 * and rendering a label to an image. Without a font the benches return early and report nothing.
 * Layout and rendering prepare their atlas before timing, while the fill bench builds a new one
 * inside each call because the filling is what it measures.
 */
#include <string>

#include "bench/bench.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"

namespace {

// 30 characters, about the longest HUD label.
const char kLabel[] = "Boss : Iron Jaw   Stage 12 won";
// The size of the array includes the closing zero, hence the minus one. The figure names promise
// 30 characters.
static_assert(sizeof kLabel - 1 == 30);

// The 95 characters from space to tilde; 0x7F is a control character and is left out.
std::string Printable() {
  std::string s;
  for (char c = 0x20; c < 0x7F; ++c) s += c;
  return s;
}

}  // namespace

WW_BENCH(text_layout_30_chars) {
  auto font = eng::Font::Default();
  if (!font) return;
  eng::GlyphAtlas atlas(font, 32);
  const eng::TextLayout layout(font);
  eng::LayoutOptions options;
  options.boxSize = {600, 80};
  options.hAlign = eng::HAlign::Center;
  options.vAlign = eng::VAlign::Middle;
  eng::TextBlock block;
  // Every frame's case: glyphs already in the atlas, the block's storage reused.
  layout.LayoutInto(block, kLabel, 32, options, &atlas);
  double us =
      bench::MicrosPerCall([&] { layout.LayoutInto(block, kLabel, 32, options, &atlas); }, 1000);
  reporter.Report("text_layout_30_chars_atlas", us, "us");
  us = bench::MicrosPerCall([&] { layout.LayoutInto(block, kLabel, 32, options); }, 1000);
  reporter.Report("text_layout_30_chars_no_atlas", us, "us");
  // This stays set in the shared options, so the unwrapped layouts have to be measured before it.
  options.maxWidth = 200;
  us = bench::MicrosPerCall([&] { layout.LayoutInto(block, kLabel, 32, options, &atlas); }, 1000);
  reporter.Report("text_layout_30_chars_wrapped", us, "us");
  // Writing to a volatile keeps the compiler from dropping a call whose result is otherwise
  // unused.
  volatile float sink = 0;
  us = bench::MicrosPerCall([&] { sink = layout.PreferredWidth(kLabel, 32); }, 1000);
  reporter.Report("text_preferred_width_30_chars", us, "us");
}

WW_BENCH(text_atlas_fill) {
  auto font = eng::Font::Default();
  if (!font) return;
  const std::string ascii = Printable();
  // Once per size: every printable ASCII glyph in every subpixel position.
  for (float px : {16.0f, 32.0f, 64.0f}) {
    size_t glyphs = 0;
    const double us = bench::MicrosPerCall([&] {
      eng::GlyphAtlas atlas(font, px);
      atlas.Preload(ascii);
      // Overwritten, not added up, so it holds the count for one atlas however many calls were
      // timed.
      glyphs = atlas.GlyphCount();
    });
    const std::string name = "text_atlas_fill_ascii_" + std::to_string(static_cast<int>(px)) + "px";
    reporter.Report(name, us, "us");
    reporter.Report(name + "_glyphs", static_cast<double>(glyphs), "bitmaps");
  }
}

WW_BENCH(text_render_image) {
  auto font = eng::Font::Default();
  if (!font) return;
  eng::GlyphAtlas atlas(font, 32);
  atlas.Preload(kLabel);
  eng::TextImageStyle plain;
  double us = bench::MicrosPerCall([&] { eng::RenderText(kLabel, atlas, plain); });
  reporter.Report("text_render_image_32px", us, "us");
  eng::TextImageStyle outlined;
  outlined.outlinePx = 2;
  us = bench::MicrosPerCall([&] { eng::RenderText(kLabel, atlas, outlined); });
  reporter.Report("text_render_image_32px_outline2", us, "us");
}
