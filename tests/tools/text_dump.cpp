// text_dump OUTDIR [FONT]: renders the sample labels at 16, 32 and 64 px, plain and outlined,
// so text can be checked by eye. Writes for each size and style:
//   <label>_<size>px[_outline].png  the text image as the renderer would cache it
//   sheet_<size>px[_outline].png    every label over a background, with its measured box
//                                   (blue) and baseline (red) drawn underneath
// plus atlas_<size>px.png, the glyph atlas page after the labels at that size.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"

namespace {

// The last label is split because a hex escape swallows every hex digit after it: joined up, \xAF
// and the c that follows would read as one escape.
const char* const kLabels[] = {"STAGE 12", "Boss : Iron Jaw", "Press again to exit game",
                               "0123456789",
                               "\xC3\x9Cn\xC3\xAF"
                               "c\xC3\xB8"
                               "d\xC3\xA9 \xE2\x9C\x93 test"};

// Lower-cases letters and digits and folds a run of other ASCII into one underscore, with none at
// either end: "Boss : Iron Jaw" gives boss_iron_jaw. Labels that differ only in punctuation would
// share a stem and overwrite each other's image.
std::string FileStem(const std::string& label) {
  std::string out;
  // Read as unsigned because isalnum is undefined for negative values and the tests against 0x80
  // need the high bit as a number.
  for (unsigned char c : label) {
    if (std::isalnum(c)) {
      out += static_cast<char>(std::tolower(c));
    } else if (c < 0x80 && !out.empty() && out.back() != '_') {
      out += '_';
    } else if (c >= 0x80 && (c & 0xC0) != 0x80) {
      out += 'x';  // one letter per non-ASCII character
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

// Lays a straight-alpha pixel over dst and leaves dst's alpha as it was, so dst should be opaque.
// Pixels outside the image are dropped, which lets callers draw past its edges.
void Blend(eng::Image& dst, int x, int y, const uint8_t* src) {
  if (x < 0 || y < 0 || x >= dst.width || y >= dst.height) return;
  uint8_t* d = dst.At(x, y);
  const int a = src[3];
  // The two weights add up to 255, so the result cannot overflow a byte: 200 at alpha 128 over 100
  // gives (25600 + 12700) / 255 = 150.
  for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((src[c] * a + d[c] * (255 - a)) / 255);
}

// x1 and y1 are exclusive, and the colour is blended, so overlapping fills build up.
void FillRect(eng::Image& img, int x0, int y0, int x1, int y1, const uint8_t* rgba) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Blend(img, x, y, rgba);
}

// A background that shows both dark and light behind the text, like the game's scenery.
void PaintBackground(eng::Image& img, bool busy) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      uint8_t* p = img.At(x, y);
      if (busy) {
        // The parity of the two cell numbers makes a chequerboard of 24-pixel squares: (30, 10) is
        // in cell 1 + 0, which is odd, and takes the second colour.
        const bool band = ((x / 24) + (y / 24)) % 2 == 0;
        p[0] = band ? 236 : 120;
        p[1] = band ? 200 : 150;
        p[2] = band ? 120 : 190;
      } else {
        p[0] = 38;
        p[1] = 44;
        p[2] = 64;
      }
      p[3] = 255;
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: text_dump OUTDIR [FONT]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "text_dump: cannot create %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  std::shared_ptr<eng::Font> font = argc == 3 ? eng::Font::Load(argv[2]) : eng::Font::Default();
  if (!font) return 1;
  const eng::TextLayout layout(font);

  int written = 0;
  // Counts an image only once it is on disk. Callers return 1 on false, so the first failed write
  // ends the run.
  const auto write = [&](const eng::Image& img, const std::string& name) {
    const std::string path = (dir / name).string();
    if (!eng::WritePng(img, path)) {
      std::fprintf(stderr, "text_dump: cannot write %s\n", path.c_str());
      return false;
    }
    ++written;
    return true;
  };

  for (float px : {16.0f, 32.0f, 64.0f}) {
    // Both styles at this size draw from one atlas, so the page written after the style loop holds
    // the glyphs of both.
    eng::GlyphAtlas atlas(font, px);
    for (bool outlined : {false, true}) {
      eng::TextImageStyle style;
      // The outline grows with the text up to a limit: 1, 2 and 3 px at 16, 32 and 64, where 64 /
      // 16 = 4 is clamped. The shadow drops by 1, 2 and 3 px.
      style.outlinePx = outlined ? std::clamp(px / 16.0f, 1.0f, 3.0f) : 0.0f;
      style.shadowOffset = outlined ? eng::Vec2{0, std::round(px / 20.0f)} : eng::Vec2{};
      const std::string suffix =
          std::to_string(static_cast<int>(px)) + "px" + (outlined ? "_outline" : "");

      std::vector<eng::TextImage> images;
      int sheetW = 0, sheetH = 0;
      const int margin = static_cast<int>(px / 2) + 4;
      for (const char* label : kLabels) {
        images.push_back(eng::RenderText(label, atlas, style));
        const eng::TextImage& ti = images.back();
        if (!write(ti.image, FileStem(label) + "_" + suffix + ".png")) return 1;
        sheetW = std::max(sheetW, ti.image.width);
        sheetH += ti.image.height + margin;
        std::printf("%-26s %2.0f px %-8s measured %6.1f x %5.1f  preferred %6.1f  image %3dx%-3d\n",
                    label, px, outlined ? "outline" : "plain", ti.size.x, ti.size.y,
                    layout.PreferredWidth(label, px), ti.image.width, ti.image.height);
      }
      // sheetH already has one margin per label; one more makes a gap above the first and below
      // the last. The drawing loop below must advance y by the same amounts.
      eng::Image sheet(sheetW + 2 * margin, sheetH + margin);
      PaintBackground(sheet, outlined);
      const uint8_t boxColor[4] = {90, 140, 255, 110};
      const uint8_t baseColor[4] = {255, 60, 60, 200};
      const int ascent = static_cast<int>(std::round(font->Metrics(px).ascent));
      int y = margin;
      for (const eng::TextImage& ti : images) {
        // ti.origin is where the measured box starts inside the image, so the box is shifted by it
        // while the image itself goes at (margin, y).
        const int bx = margin + static_cast<int>(ti.origin.x);
        const int by = y + static_cast<int>(ti.origin.y);
        FillRect(sheet, bx, by, bx + static_cast<int>(std::ceil(ti.size.x)),
                 by + static_cast<int>(std::ceil(ti.size.y)), boxColor);
        FillRect(sheet, bx - 4, by + ascent, bx + static_cast<int>(ti.size.x) + 4, by + ascent + 1,
                 baseColor);
        for (int iy = 0; iy < ti.image.height; ++iy)
          for (int ix = 0; ix < ti.image.width; ++ix)
            Blend(sheet, margin + ix, y + iy, ti.image.At(ix, iy));
        y += ti.image.height + margin;
      }
      if (!write(sheet, "sheet_" + suffix + ".png")) return 1;
    }
    if (!write(atlas.Page(), "atlas_" + std::to_string(static_cast<int>(px)) + "px.png")) return 1;
    std::printf("atlas %2.0f px: %zu glyph bitmaps, page %dx%d\n", px, atlas.GlyphCount(),
                atlas.Page().width, atlas.Page().height);
  }
  std::printf("%d images written to %s\n", written, argv[1]);
  return 0;
}
