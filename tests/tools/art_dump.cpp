// art_dump OUTDIR: writes every generated picture as a PNG, plus contact sheets, so the art can
// be looked at (and compared between versions) without running the game.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content/art/Art.h"
#include "platform/gfx/Raster.h"

namespace {

// A failed write is counted rather than fatal, so the remaining pictures are still tried; main
// turns a non-zero count into exit code 1.
int failures = 0;
std::string outDir;

void Save(const eng::Image& image, const std::string& name) {
  std::string path = outDir + "/" + name + ".png";
  if (!eng::WritePng(image, path)) {
    std::fprintf(stderr, "art_dump: cannot write %s\n", path.c_str());
    ++failures;
  }
}

// Pictures laid out in a grid on a backdrop (white glyphs need something behind them).
eng::Image Sheet(const std::vector<eng::Image>& images, int columns, eng::Color backdrop,
                 int pad = 8) {
  // Every cell takes the widest width and the tallest height found, plus padding on both sides, so
  // pictures of mixed sizes share one grid.
  int cw = 0, ch = 0;
  for (const auto& im : images) {
    cw = std::max(cw, im.width);
    ch = std::max(ch, im.height);
  }
  cw += pad * 2;
  ch += pad * 2;
  // Rounds up so a part-filled last row gets its space: 5 pictures in 3 columns give (5 + 2) / 3 =
  // 2 rows.
  int rows = (static_cast<int>(images.size()) + columns - 1) / columns;
  eng::Raster r(cw * columns, ch * rows);
  r.FillAll(eng::Paint::Solid(backdrop));
  for (size_t i = 0; i < images.size(); ++i) {
    const auto& im = images[i];
    // Centres the picture in its cell on whole pixels. With an odd remainder the spare pixel falls
    // on the right or bottom.
    float x = static_cast<float>((i % columns) * cw + (cw - im.width) / 2);
    float y = static_cast<float>((i / columns) * ch + (ch - im.height) / 2);
    r.DrawImage(im, {x, y});
  }
  return r.ToImage();
}

// Makes a name fit for a file: "Ice Pick+" becomes "ice_pick_". Different names can give the same
// result, so the caller adds an index.
std::string Slug(std::string s) {
  for (char& c : s) {
    // Lowering comes first; otherwise the next test would turn capitals into underscores.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) c = '_';
  }
  return s;
}

// Draws `image` scaled to `height`, turned by `angle` about its centre, centred on `at`.
void DrawTurned(eng::Raster& r, const eng::Image& image, eng::Vec2 at, float height, float angle) {
  float s = height / static_cast<float>(image.height);
  // The order matters: the picture's centre goes to the origin first, so scaling and turning
  // happen about it, and only then is it moved to its place.
  r.SetTransform(eng::Affine::Translate(-image.width * 0.5f, -image.height * 0.5f)
                     .Then(eng::Affine::Scale(s, s))
                     .Then(eng::Affine::Rotate(angle))
                     .Then(eng::Affine::Translate(at.x, at.y)));
  r.FillRect(0, 0, static_cast<float>(image.width), static_cast<float>(image.height),
             eng::Paint::Custom([&image](eng::Vec2 p) {
               // Bilinear in premultiplied terms, returned straight.
               float u = p.x - 0.5f, v = p.y - 0.5f;
               // Pixel centres lie at halves, so p.x = 10.5 gives u = 10 and fx = 0, exactly pixel
               // 10. Floor is needed because a plain cast would turn -0.3 into 0 instead of -1.
               int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
               float fx = u - x0, fy = v - y0;
               float acc[4] = {0, 0, 0, 0};
               // Visits the four neighbours: bit 0 of k picks the right column, bit 1 the lower
               // row.
               for (int k = 0; k < 4; ++k) {
                 int x = x0 + (k & 1), y = y0 + (k >> 1);
                 // Neighbours outside the picture add nothing, as if transparent, which softens
                 // the turned edges.
                 if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
                 float w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
                 const uint8_t* px = image.At(x, y);
                 // Weighting colour by alpha keeps the hidden colour of clear pixels from bleeding
                 // into the edge. Half opaque white and half clear black sums to 0.5 in all four,
                 // and dividing by alpha gives white at half alpha, not grey.
                 float a = px[3] / 255.0f * w;
                 acc[0] += px[0] / 255.0f * a;
                 acc[1] += px[1] / 255.0f * a;
                 acc[2] += px[2] / 255.0f * a;
                 acc[3] += a;
               }
               // Nothing visible was sampled; this also avoids dividing by zero below.
               if (acc[3] <= 0) return eng::Color{0, 0, 0, 0};
               return eng::Color{acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], acc[3]};
             }));
  // The transform stays on the raster, so it is reset before the caller draws anything else.
  r.SetTransform({});
}

// A mock-up of a stage: backdrop, wheel with knives stuck in it, an apple, a knife to throw.
eng::Image Scene(const eng::Image& background, const eng::Image& wheel,
                 const std::vector<eng::Image>& knives, const eng::Image& apple) {
  eng::Raster r(background);
  float W = static_cast<float>(background.width), H = static_cast<float>(background.height);
  // Sizes follow the backdrop's width: at 540 the wheel is about 335 across and a knife 162 tall.
  float ws = W * 0.62f, kh = W * 0.3f;
  eng::Vec2 c{W * 0.5f, H * 0.38f};
  for (size_t i = 0; i < knives.size(); ++i) {
    float angle = 2 * eng::kPi * static_cast<float>(i) / static_cast<float>(knives.size()) + 0.4f;
    // Stuck in the rim, blade towards the centre, a fifth of it buried.
    float dist = ws * 0.5f + kh * 0.3f;
    // With those sizes the knife's centre is 167.4 + 48.6 = 216 from the wheel's. Its inner end is
    // 81 nearer, at 135, which is 32.4 or a fifth of its length inside the rim.
    eng::Vec2 at{c.x + std::cos(angle) * dist, c.y + std::sin(angle) * dist};
    // y grows downwards, so an angle of pi/2 is straight below the wheel, where the turn is 0 and
    // the knife stands upright.
    DrawTurned(r, knives[i], at, kh, angle - eng::kPi * 0.5f);
  }
  // Drawn after the knives so that it covers their buried ends.
  r.DrawImage(wheel, {c.x - ws * 0.5f, c.y - ws * 0.5f}, ws / static_cast<float>(wheel.width));
  float as = W * 0.09f;
  // The centre sits 0.35 of the apple's height above the rim, so its lowest 0.15 overlaps the
  // wheel.
  DrawTurned(r, apple, {c.x, c.y - ws * 0.5f - as * 0.35f}, as, 0);
  // Takes the first knife, so the list must not be empty.
  DrawTurned(r, knives.front(), {c.x, H * 0.86f}, kh, 0);
  return r.ToImage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: art_dump OUTDIR\n");
    return 2;
  }
  outDir = argv[1];
  std::error_code ec;
  // The error-code overload doesn't throw. If the directory can't be made, the writes into it fail
  // and are counted.
  std::filesystem::create_directories(outDir, ec);
  auto start = std::chrono::steady_clock::now();

  // Wheels.
  std::vector<eng::Image> wheels;
  wheels.push_back(art::Wheel(art::WheelStyle::Wood(), 512));
  Save(wheels.back(), "wheel_wood");
  wheels.push_back(art::Wheel(art::WheelStyle::BlueWood(), 512));
  Save(wheels.back(), "wheel_bluewood");
  // Indexed by boss number. Raising kBossWheelCount needs a name here for each new wheel, as a
  // missing entry would be a null pointer appended to a string.
  static const char* kBossNames[art::kBossWheelCount] = {
      "steel_shield", "rune_stone", "crimson_drum", "golden_sun", "frost_crystal"};
  for (int i = 0; i < art::kBossWheelCount; ++i) {
    wheels.push_back(art::Wheel(art::WheelStyle::Boss(i), 512));
    Save(wheels.back(), std::string("wheel_boss_") + kBossNames[i]);
  }
  std::vector<eng::Image> smallWheels;
  for (auto& w : wheels) {
    eng::Raster r(256, 256);
    r.DrawImage(w, {0, 0}, 0.5f);
    smallWheels.push_back(r.ToImage());
  }
  Save(Sheet(smallWheels, 4, eng::Color::FromRgba8(0x2b3446ff)), "sheet_wheels");

  // Knives.
  std::vector<eng::Image> knives;
  auto designs = art::KnifeCatalogueDesigns();
  for (size_t i = 0; i < designs.size(); ++i) {
    knives.push_back(art::Knife(designs[i], 256));
    char name[96];
    // The index keeps files in catalogue order and apart when two slugs match. An overlong name is
    // cut to fit the buffer.
    std::snprintf(name, sizeof name, "knife_%02zu_%s", i, Slug(designs[i].name).c_str());
    Save(knives.back(), name);
  }
  Save(Sheet(knives, 8, eng::Color::FromRgba8(0x3a3028ff)), "sheet_knives");
  std::vector<eng::Image> catalogue;
  for (const auto& d : art::KnifeCatalogue(80)) catalogue.push_back(art::Knife(d, 160));
  Save(Sheet(catalogue, 16, eng::Color::FromRgba8(0x3a3028ff), 4), "sheet_knives_80");

  // Small pictures and icons.
  eng::Image apple = art::Apple(128);
  Save(apple, "apple");
  Save(art::StageMark(false, 48), "stage_mark");
  Save(art::StageMark(true, 48), "stage_mark_boss");
  Save(art::KnifeIcon(64), "knife_icon");
  std::vector<eng::Image> icons;
  for (int i = 0; i < art::kIconCount; ++i) {
    // Relies on the icon kinds being numbered from 0 without gaps.
    auto kind = static_cast<art::IconKind>(i);
    icons.push_back(art::Icon(kind, 96));
    Save(icons.back(), std::string("icon_") + art::IconName(kind));
  }
  // Redrawn at 96 to match the other icons on the sheet; their own files were saved above in
  // smaller sizes.
  icons.push_back(art::StageMark(false, 96));
  icons.push_back(art::StageMark(true, 96));
  icons.push_back(art::KnifeIcon(96));
  Save(Sheet(icons, 8, eng::Color::FromRgba8(0x35507aff)), "sheet_icons");

  // Interface pieces and particles.
  std::vector<eng::Image> ui;
  ui.push_back(
      art::Button(360, 110, eng::Color::FromRgba8(0xffc23aff), eng::Color::FromRgba8(0xf57a0cff)));
  Save(ui.back(), "button_orange");
  ui.push_back(
      art::Button(360, 110, eng::Color::FromRgba8(0x6ee06aff), eng::Color::FromRgba8(0x1f9a3cff)));
  Save(ui.back(), "button_green");
  ui.push_back(
      art::Button(360, 110, eng::Color::FromRgba8(0x5ab8ffff), eng::Color::FromRgba8(0x2a64d8ff)));
  Save(ui.back(), "button_blue");
  ui.push_back(art::Banner(480, 120, eng::Color::FromRgba8(0xd9202eff)));
  Save(ui.back(), "banner");
  ui.push_back(art::Ring(160, 14));
  Save(ui.back(), "ring");
  Save(art::Panel(460, 560), "panel");
  Save(Sheet(ui, 3, eng::Color::FromRgba8(0x35507aff)), "sheet_ui");
  // The saves below pick these by position, so order and file names must change together.
  std::vector<eng::Image> fx{
      art::Glow(128), art::WoodChip(art::WheelChipColor(art::WheelStyle::Wood()), 64),
      art::Spark(64), art::Splat(eng::Color::FromRgba8(0xd81830ff), 96), art::Confetti(48)};
  Save(fx[0], "glow");
  Save(fx[1], "wood_chip");
  Save(fx[2], "spark");
  Save(fx[3], "splat");
  Save(fx[4], "confetti");
  Save(Sheet(fx, 5, eng::Color::FromRgba8(0x35507aff)), "sheet_particles");

  // Backgrounds, alone and as stage mock-ups.
  std::vector<eng::Image> scenes;
  // Needs at least four knife designs, since the range is taken without a check.
  std::vector<eng::Image> sceneKnives(knives.begin(), knives.begin() + 4);
  for (int i = 0; i < art::kBackgroundCount; ++i) {
    auto theme = static_cast<art::BackgroundTheme>(i);
    eng::Image bg = art::Background(540, 960, theme);
    Save(bg, std::string("bg_") + art::BackgroundName(theme));
    // Wraps round the wheel list, so there may be more backgrounds than wheels.
    eng::Image scene = Scene(bg, wheels[i % wheels.size()], sceneKnives, apple);
    eng::Raster half(270, 480);
    half.DrawImage(scene, {0, 0}, 0.5f);
    scenes.push_back(half.ToImage());
  }
  Save(Sheet(scenes, 6, eng::Color::FromRgba8(0x111111ff), 2), "sheet_backgrounds");

  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("art_dump: wrote pictures to %s in %.0f ms (including PNG encoding)\n",
              outDir.c_str(), ms);
  return failures == 0 ? 0 : 1;
}
