// How long the whole picture set takes to generate at the sizes the game uses by default.
#include "bench/bench.h"
#include "content/art/Art.h"

namespace {

// The loops run up to the art library's own counts, so a new boss wheel, icon or background joins
// the figure by itself. The casts rely on the enum values running from 0 without gaps.
void GenerateAll() {
  art::Wheel(art::WheelStyle::Wood(), 512);
  art::Wheel(art::WheelStyle::BlueWood(), 512);
  for (int i = 0; i < art::kBossWheelCount; ++i) art::Wheel(art::WheelStyle::Boss(i), 512);
  for (const auto& d : art::KnifeCatalogueDesigns()) art::Knife(d, 256);
  art::Apple(128);
  art::StageMark(false, 48);
  art::StageMark(true, 48);
  art::KnifeIcon(64);
  for (int i = 0; i < art::kIconCount; ++i) art::Icon(static_cast<art::IconKind>(i), 96);
  art::Button(360, 110, {1, 0.76f, 0.23f, 1}, {0.96f, 0.48f, 0.05f, 1});
  art::Panel(460, 560);
  art::Ring(160, 14);
  art::Banner(480, 120, {0.85f, 0.12f, 0.18f, 1});
  art::Glow(128);
  art::WoodChip(art::WheelChipColor(art::WheelStyle::Wood()), 32);
  art::Spark(32);
  art::Splat({0.85f, 0.1f, 0.15f, 1}, 64);
  art::Confetti(24);
  for (int i = 0; i < art::kBackgroundCount; ++i)
    art::Background(540, 960, static_cast<art::BackgroundTheme>(i));
}

}  // namespace

WW_BENCH(art_generate_all) {
  // At least three timed calls and at least one second: a 400 ms set is drawn three times (1.2 s),
  // a 100 ms set about ten.
  double us = bench::MicrosPerCall(GenerateAll, 3, 1.0);
  reporter.Report("art_generate_all", us / 1000.0, "ms");
}

WW_BENCH(art_wheel_512) {
  // One picture is quick next to the set, so the default floors of 10 calls and 0.2 s apply.
  double us = bench::MicrosPerCall([] { art::Wheel(art::WheelStyle::Wood(), 512); });
  reporter.Report("art_wheel_512", us / 1000.0, "ms");
}

WW_BENCH(art_background_540x960) {
  double us = bench::MicrosPerCall([] { art::Background(540, 960, art::BackgroundTheme::Forest); });
  reporter.Report("art_background_540x960", us / 1000.0, "ms");
}
