#pragma once
// Everything the scenes are composed from, made once at start-up: pictures, sounds, the wheel
// content, and the templates (knives, apples, wheels, bosses, effects, icons).
#include <string>
#include <vector>

#include "content/WheelContent.h"
#include "content/sound/Sounds.h"
#include "gameplay/Bosses.h"
#include "platform/engine/Engine.h"
#include "platform/gfx/DrawList.h"

class Circle;
class Knife;

struct GameAssets {
  content::Content wheels;
  ww::SoundBank sounds;

  // Templates.
  Knife* knifeTemplate = nullptr;
  eng::Node* appleTemplate = nullptr;
  std::vector<Circle*> circleTemplates;
  std::vector<Bosses> bossTemplates;
  eng::Node* hitParticle = nullptr;
  eng::Node* splashParticle = nullptr;
  eng::Node* woodSplat = nullptr;
  eng::Node* blueWoodSplat = nullptr;
  eng::Node* celebration = nullptr;
  eng::Node* counterIcon = nullptr;  // UI knife icon of the counter
  eng::Node* masterTemplate = nullptr;

  // Pictures used directly by the scenes.
  std::vector<eng::TextureId> backgrounds;  // one per scenery theme, in theme order
  eng::TextureId logoWheel = 0, knifeSprite = 0;
  eng::TextureId stageMark = 0, bossMark = 0;
  eng::TextureId iconSettings = 0, iconShop = 0, iconHome = 0, iconRestart = 0, iconPlay = 0;
  eng::TextureId iconSoundOn = 0, iconVibration = 0, iconClose = 0, iconVideo = 0, iconApple = 0;
  eng::TextureId iconHeart = 0, knifeIcon = 0, white = 0;

  static constexpr float kKnifePixelsPerUnit = 120;
  static constexpr float kWheelPixelsPerUnit = 100;
};

// Loads content from `contentDir` (exits with a message naming the file, entry and field on
// broken content) and builds every picture, sound and template in `engine`.
// `pixelScale` sizes the pictures to the screen (1 = a 960-pixel-tall play area).
const GameAssets& BuildAssets(eng::Engine& engine, const std::string& contentDir, float pixelScale);
const GameAssets& Assets();
// The boss stingers, chimes and music, made when the first scene that plays them is built.
void BuildLaterSounds();
bool AssetsBuilt();
