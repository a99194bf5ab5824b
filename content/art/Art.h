#pragma once
// Every picture in the game, drawn by code at start-up. Each function takes its size in pixels
// (the renderer picks sizes to match the screen) and returns a straight-alpha RGBA image.
// Everything is deterministic: the same arguments always give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/gfx/Image.h"

namespace art {

// ---- Wheels ----------------------------------------------------------------------------------

enum class WheelKind { Wood, BlueWood, Boss };

// Boss wheels, in the order Boss(index) picks them.
enum class BossWheel { SteelShield, RuneStone, CrimsonDrum, GoldenSun, FrostCrystal };
constexpr int kBossWheelCount = 5;

struct WheelStyle {
  WheelKind kind = WheelKind::Wood;
  int boss = 0;       // which boss wheel, wrapped into [0, kBossWheelCount)
  uint32_t seed = 7;  // rings, cracks and grain

  static WheelStyle Wood(uint32_t seed = 7) { return {WheelKind::Wood, 0, seed}; }
  static WheelStyle BlueWood(uint32_t seed = 7) { return {WheelKind::BlueWood, 0, seed}; }
  static WheelStyle Boss(int index, uint32_t seed = 7) { return {WheelKind::Boss, index, seed}; }
};

// A round target seen from the front. The disc fills the picture exactly (diameter = size),
// so the sprite's bounds are the collision circle.
eng::Image Wheel(const WheelStyle& style, int size = 512);

// Main colour of a wheel's face, for wood chips and hit flashes.
eng::Color WheelChipColor(const WheelStyle& style);

// ---- Knives ----------------------------------------------------------------------------------

enum class BladeShape {
  Classic,
  Dagger,
  Broad,
  Cleaver,
  Tanto,
  Wavy,
  Leaf,
  Needle,
  Curved,
  Hunter
};
enum class GuardShape { Bolster, Bar, Cross, Disc };
enum class HandlePattern { Plain, Wrapped, Rings, Rivets, Stripes, Diamonds };

// Plain data for one knife: a new shop knife is one more entry.
struct KnifeDesign {
  std::string name;
  BladeShape blade = BladeShape::Classic;
  GuardShape guard = GuardShape::Bar;
  HandlePattern pattern = HandlePattern::Plain;
  eng::Color bladeColor{0.80f, 0.83f, 0.87f, 1};
  eng::Color edgeColor{0.97f, 0.98f, 1.00f, 1};
  eng::Color guardColor{0.55f, 0.56f, 0.60f, 1};
  eng::Color handleColor{0.55f, 0.33f, 0.17f, 1};
  eng::Color accentColor{0.35f, 0.20f, 0.10f, 1};  // pattern details and pommel
  float bladeLength = 0.56f;  // share of the picture's height taken by the blade
  float bladeWidth = 1.0f;    // 1 = the usual width; the picture keeps its aspect
  bool gem = false;
  eng::Color gemColor{0.85f, 0.10f, 0.25f, 1};
};

// The knife the player starts with: a steel blade on a wooden handle.
KnifeDesign DefaultKnife();
// The hand-made designs, the default first.
std::vector<KnifeDesign> KnifeCatalogueDesigns();
// The hand-made designs followed by generated ones up to `count` (never fewer than the
// hand-made ones).
std::vector<KnifeDesign> KnifeCatalogue(size_t count);
// A generated design: same seed, same knife.
KnifeDesign ProceduralKnifeDesign(uint32_t seed);

// Blade up, tip on the top edge, handle at the bottom; width is about height / 4.5.
eng::Image Knife(const KnifeDesign& design, int height = 256);
int KnifeWidthFor(int height);

// ---- Small pictures --------------------------------------------------------------------------

eng::Image Apple(int size = 128);
// Stage progress dots, white so they can be tinted; the boss mark is a little round skull.
eng::Image StageMark(bool boss, int size = 48);
// Flat white knife silhouette for the knives-left counter.
eng::Image KnifeIcon(int height = 64);

enum class IconKind {
  Settings,
  Shop,
  Home,
  Restart,
  Play,
  SoundOn,
  SoundOff,
  Vibration,
  Close,
  Video,
  AppleSmall,  // coloured
  Heart,       // coloured
};
constexpr int kIconCount = 12;
const char* IconName(IconKind kind);
// White glyphs on a clear background (tinted when drawn), except the coloured ones above.
eng::Image Icon(IconKind kind, int size = 96);

// ---- Interface pieces ------------------------------------------------------------------------

// Glossy rounded button face with a darker lip along the bottom.
eng::Image Button(int w, int h, eng::Color top, eng::Color bottom);
// Rounded dark panel with a faint border, for dialogs.
eng::Image Panel(int w, int h);
// White ring for the countdown (the renderer reveals it by angle).
eng::Image Ring(int size, int thickness);
// Ribbon banner with folded tails, for titles.
eng::Image Banner(int w, int h, eng::Color color);
// Soft white blob for effects.
eng::Image Glow(int size = 128);

eng::Image WoodChip(eng::Color wood, int size = 32);
eng::Image Spark(int size = 32);
eng::Image Splat(eng::Color color, int size = 64);
eng::Image Confetti(int size = 24);

// ---- Backgrounds -----------------------------------------------------------------------------

enum class BackgroundTheme {
  Forest,
  Sport1,
  Sport2,
  Sport3,
  Alien1,
  Alien2,
  Alien3,
  Alien4,
  Food1,
  Food2,
  Food3,
};
constexpr int kBackgroundCount = 11;
const char* BackgroundName(BackgroundTheme theme);
eng::Image Background(int w, int h, BackgroundTheme theme);

}  // namespace art
