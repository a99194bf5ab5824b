/*
 * Makes the pictures, sounds, wheel content and node templates that the game's scenes copy from.
 * The work is split in two: media is kept for the process while the content folder and picture
 * scale stay the same, and templates are built again for each engine. BuildAssets drives both
 * steps and must run before Assets is called. Media fills a base set of assets, a fresh copy of
 * that base receives the templates, and BuildLaterSounds adds further sounds to both the base and
 * the live copy. Templates refer to one another, so effects are built before the wheels that use
 * them.
 */
#include "content/scenes/Assets.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ads/AdController.h"
#include "ads/AdOverlay.h"
#include "ads/GameConfig.h"
#include "audio/SoundManager.h"
#include "content/art/Art.h"
#include "content/scenes/UiKit.h"
#include "gameplay/Apple.h"
#include "gameplay/Circle.h"
#include "gameplay/Knife.h"
#include "menus/ScreenFader.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Log.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/Sprite.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shapes.h"
#include "platform/ui/Ui.h"
#include "ui/GameMaster.h"

namespace {

// Null until the first BuildAssets. A build for another engine deletes this object and makes a new
// one, so a reference from Assets must not be kept across that call.
GameAssets* g_assets = nullptr;

eng::TextureId Register(const std::string& name, eng::Image image) {
  return eng::Textures::Add(name, std::make_shared<const eng::Image>(std::move(image)));
}

// Adds a half before truncating, so a non-negative size rounds to the nearest pixel: Px(110, 0.25)
// is 27.5 + 0.5, giving 28.
int Px(float base, float scale) { return static_cast<int>(base * scale + 0.5f); }

// Effect templates: bursts that remove themselves once played.
eng::Node* Effect(eng::Engine& e, const std::string& name, const eng::ParticleSettings& s) {
  eng::Node* n = e.CreateTemplate(name);
  auto* fx = n->Add<eng::ParticleEffect>();
  // The template keeps its own copy, so a caller may change its settings afterwards and reuse them
  // for the next effect.
  fx->settings = s;
  fx->destroyWhenDone = true;
  return n;
}

// Gives the shared starting point for the bursts; callers then override what differs. Lower bounds
// follow from the upper ones: a speed of 8 and a size of 0.45 give speeds from 3.2 to 8 and sizes
// from 0.225 to 0.45.
eng::ParticleSettings Chips(std::vector<eng::TextureId> tex, int count, float speedMax,
                            float sizeMax) {
  eng::ParticleSettings s;
  s.count = count;
  s.textures = std::move(tex);
  s.lifetimeMin = 0.5f;
  s.lifetimeMax = 1.0f;
  s.speedMin = speedMax * 0.4f;
  s.speedMax = speedMax;
  s.directionDeg = 90;
  s.spreadDeg = 360;
  s.gravity = -14;
  s.drag = 0.6f;
  s.sizeMin = sizeMax * 0.5f;
  s.sizeMax = sizeMax;
  s.sizeEnd = 0.8f;
  // White leaves the texture's own colours alone, and only the alpha falls to zero, so pieces fade
  // out rather than vanish.
  s.colorStart = {1, 1, 1, 1};
  s.colorEnd = {1, 1, 1, 0};
  s.sortingOrder = 12;
  return s;
}

std::vector<RotationVariation> Turns(const std::vector<content::TurnDef>& defs) {
  std::vector<RotationVariation> out;
  // Filled by position, so the order here must match the field order of RotationVariation.
  for (auto& t : defs) out.push_back({t.time, t.z, t.curve});
  return out;
}

std::vector<LevelVariation> Layouts(const std::vector<content::LayoutDef>& defs) {
  std::vector<LevelVariation> out;
  for (auto& l : defs) out.push_back({l.applePosibility, l.appleAngles, l.knifeAngles});
  return out;
}

}  // namespace

// Stays true once the first build has run. It says nothing about which engine the templates belong
// to.
bool AssetsBuilt() { return g_assets != nullptr; }

// Dereferences without a check, so BuildAssets must have run first.
const GameAssets& Assets() { return *g_assets; }

namespace {
// Pictures, sounds and content are made once per process; templates belong to an engine.
struct Media {
  // Holds only what does not depend on an engine. The template fields stay unset here, and each
  // engine's GameAssets starts as a copy of this.
  GameAssets base;
  // Together with scale, this is the key that decides whether the media can be reused.
  std::string contentDir;
  float scale = 0;
  eng::TextureId appleTex = 0, chipWood = 0, chipBlue = 0, spark = 0, juice = 0;
  std::vector<eng::TextureId> confetti;
  std::vector<eng::TextureId> woodWheels, blueWheels, bossWheels;
  // Side of a wheel picture in pixels, kept so that the rim's radius can be worked out while the
  // picture is still undrawn.
  int wheelPx = 512;
  kit::KitTextures kitTextures;
};
Media* g_media = nullptr;
unsigned long long g_assetsEngine = 0;  // serial of the engine the templates belong to
void BuildMedia(Media& m, const std::string& contentDir, float q);
void BuildTemplates(eng::Engine& e, const Media& m, GameAssets& a, float q);
}  // namespace

const GameAssets& BuildAssets(eng::Engine& e, const std::string& contentDir, float q) {
  // The scale is compared exactly, so even a tiny change in q draws every picture again.
  if (!g_media || g_media->contentDir != contentDir || g_media->scale != q) {
    delete g_media;
    g_media = new Media();
    BuildMedia(*g_media, contentDir, q);
  }
  // Repeated calls for the same engine end here and return the same object, so templates are not
  // created twice.
  if (g_assets && g_assetsEngine == e.serial()) return *g_assets;
  delete g_assets;
  // Starting from the base gives empty template lists. BuildTemplates appends to them, so reusing
  // the old object would leave the former engine's pointers in front of the new ones.
  g_assets = new GameAssets(g_media->base);
  g_assetsEngine = e.serial();
  kit::Tex() = g_media->kitTextures;
  BuildTemplates(e, *g_media, *g_assets, q);
  return *g_assets;
}

void BuildLaterSounds() {
  // Does nothing before BuildAssets, as there is no sound set to extend yet.
  if (!g_media || !g_assets) return;
  // The base is extended first so that a later engine's copy has these sounds too. Templates take
  // their sounds while they are being built, so what they need must already come from
  // MakePlaySounds.
  ww::AddLaterSounds(g_media->base.sounds);
  g_assets->sounds = g_media->base.sounds;
}

namespace {
void BuildMedia(Media& m, const std::string& contentDir, float q) {
  GameAssets* a = &m.base;
  m.contentDir = contentDir;
  m.scale = q;

  content::LoadResult loaded = content::Load(contentDir);
  // Broken content ends the process with status 2 after each error is printed, so the code below
  // can count on having wheels.
  if (!loaded.content) {
    for (auto& err : loaded.errors) std::fprintf(stderr, "whirlwood: content: %s\n", err.c_str());
    std::fprintf(stderr, "whirlwood: the game content in %s is broken; not starting\n",
                 contentDir.c_str());
    std::exit(2);
  }
  a->wheels = std::move(*loaded.content);
  a->sounds = ww::MakePlaySounds();  // the rest come with the game scene

  // --- pictures ---
  const int wheelPx = Px(512, q);
  m.wheelPx = wheelPx;
  auto& woodWheels = m.woodWheels;
  auto& blueWheels = m.blueWheels;
  auto& bossWheels = m.bossWheels;
  for (uint32_t seed = 0; seed < 3; ++seed) {
    // The drawing function runs later, so it captures the seed and size by value. The wood styles
    // get seeds 11, 18 and 25, the blue ones 5, 18 and 31.
    woodWheels.push_back(eng::Textures::AddLazy("wheel_wood_" + std::to_string(seed), [=] {
      return art::Wheel(art::WheelStyle::Wood(11 + seed * 7), wheelPx);
    }));
    blueWheels.push_back(eng::Textures::AddLazy("wheel_blue_" + std::to_string(seed), [=] {
      return art::Wheel(art::WheelStyle::BlueWood(5 + seed * 13), wheelPx);
    }));
  }
  for (int b = 0; b < art::kBossWheelCount; ++b)
    bossWheels.push_back(eng::Textures::AddLazy("wheel_boss_" + std::to_string(b), [=] {
      return art::Wheel(art::WheelStyle::Boss(b), wheelPx);
    }));
  a->logoWheel = woodWheels[0];
  a->knifeSprite = Register("knife_default", art::Knife(art::DefaultKnife(), Px(256, q)));
  m.appleTex = Register("apple", art::Apple(Px(128, q)));
  a->stageMark = Register("stage_mark", art::StageMark(false, Px(64, q)));
  a->bossMark = Register("boss_mark", art::StageMark(true, Px(96, q)));
  a->knifeIcon = Register("knife_icon", art::KnifeIcon(Px(96, q)));
  auto icon = [&](art::IconKind k) {
    return Register(std::string("icon_") + art::IconName(k), art::Icon(k, Px(128, q)));
  };
  a->iconSettings = icon(art::IconKind::Settings);
  a->iconShop = icon(art::IconKind::Shop);
  a->iconHome = icon(art::IconKind::Home);
  a->iconRestart = icon(art::IconKind::Restart);
  a->iconPlay = icon(art::IconKind::Play);
  a->iconSoundOn = icon(art::IconKind::SoundOn);
  a->iconVibration = icon(art::IconKind::Vibration);
  a->iconClose = icon(art::IconKind::Close);
  a->iconVideo = icon(art::IconKind::Video);
  a->iconApple = icon(art::IconKind::AppleSmall);
  a->iconHeart = icon(art::IconKind::Heart);
  eng::Image white(4, 4);
  // Sets alpha as well as colour, which makes the picture solid white. Its size ignores q because
  // a flat colour gains nothing from more pixels.
  for (auto& b : white.rgba) b = 255;
  a->white = Register("white", std::move(white));

  auto& kt = m.kitTextures;
  kt.panel = Register("panel", art::Panel(Px(400, q), Px(400, q)));
  kt.buttonGreen = Register(
      "button_green",
      art::Button(Px(360, q), Px(120, q), kit::palette::kGreenTop, kit::palette::kGreenBottom));
  kt.buttonOrange = Register(
      "button_orange",
      art::Button(Px(360, q), Px(120, q), kit::palette::kOrangeTop, kit::palette::kOrangeBottom));
  kt.buttonBlue = Register(
      "button_blue",
      art::Button(Px(360, q), Px(120, q), kit::palette::kBlueTop, kit::palette::kBlueBottom));
  kt.round =
      Register("button_round", art::Button(Px(120, q), Px(120, q), {0.32f, 0.26f, 0.42f, 0.95f},
                                           {0.20f, 0.15f, 0.28f, 0.95f}));
  kt.ring = Register("ring", art::Ring(Px(256, q), Px(22, q)));
  kt.banner = Register("banner", art::Banner(Px(600, q), Px(160, q), {0.85f, 0.15f, 0.18f, 1}));
  kt.glow = Register("glow", art::Glow(Px(128, q)));
  kt.toggleOn = Register("toggle_on", art::Button(Px(220, q), Px(110, q), kit::palette::kGreenTop,
                                                  kit::palette::kGreenBottom));
  kt.knob = Register("toggle_knob",
                     art::Button(Px(92, q), Px(92, q), {1, 1, 1, 1}, {0.82f, 0.82f, 0.86f, 1}));
  kt.toggleOff = Register(
      "toggle_off",
      art::Button(Px(220, q), Px(110, q), {0.55f, 0.52f, 0.58f, 1}, {0.35f, 0.33f, 0.38f, 1}));

  for (int t = 0; t < art::kBackgroundCount; ++t) {
    // Themes are taken in the order of their enum values, so a position in backgrounds equals the
    // theme's number. This needs the values to run from 0 without gaps.
    auto theme = static_cast<art::BackgroundTheme>(t);
    int w = Px(540, q), h = Px(960, q);
    a->backgrounds.push_back(eng::Textures::AddLazy(std::string("bg_") + art::BackgroundName(theme),
                                                    [=] { return art::Background(w, h, theme); }));
  }

  // Chips take their colour from the wheel styles, so the debris matches the wood it breaks from.
  eng::Color woodColor = art::WheelChipColor(art::WheelStyle::Wood());
  eng::Color blueColor = art::WheelChipColor(art::WheelStyle::BlueWood());
  m.chipWood = Register("chip_wood", art::WoodChip(woodColor, Px(48, q)));
  m.chipBlue = Register("chip_blue", art::WoodChip(blueColor, Px(48, q)));
  m.spark = Register("spark", art::Spark(Px(32, q)));
  m.juice = Register("splat_apple", art::Splat({0.85f, 0.12f, 0.12f, 1}, Px(64, q)));
  // Confetti in four colours: the particle picks one per piece.
  const eng::Color tints[] = {
      {1, 0.25f, 0.3f, 1}, {1, 0.85f, 0.2f, 1}, {0.3f, 0.6f, 1, 1}, {0.35f, 0.9f, 0.4f, 1}};
  // Drawn once; each colour then tints its own copy.
  eng::Image plain = art::Confetti(Px(24, q));
  for (size_t t = 0; t < 4; ++t) {
    eng::Image tinted = plain;
    // Steps through four-byte pixels and leaves the fourth byte, alpha, as it was. The tints are
    // at most 1, so a byte cannot overflow: white under the first tint becomes 255, 63, 76.
    for (size_t i = 0; i + 3 < tinted.rgba.size(); i += 4) {
      tinted.rgba[i] = static_cast<uint8_t>(tinted.rgba[i] * tints[t].r);
      tinted.rgba[i + 1] = static_cast<uint8_t>(tinted.rgba[i + 1] * tints[t].g);
      tinted.rgba[i + 2] = static_cast<uint8_t>(tinted.rgba[i + 2] * tints[t].b);
    }
    m.confetti.push_back(Register("confetti_" + std::to_string(t), std::move(tinted)));
  }
}

void BuildTemplates(eng::Engine& e, const Media& m, GameAssets& assets, float q) {
  GameAssets* a = &assets;
  // Pixels per unit grow with q just as the pictures do, so q changes sharpness but not size in
  // the world, apart from pixel rounding.
  const float ppuWheel = GameAssets::kWheelPixelsPerUnit * q;
  const float ppuKnife = GameAssets::kKnifePixelsPerUnit * q;
  const auto& woodWheels = m.woodWheels;
  const auto& blueWheels = m.blueWheels;
  const auto& bossWheels = m.bossWheels;
  const eng::TextureId appleTex = m.appleTex, chipWood = m.chipWood, chipBlue = m.chipBlue,
                       spark = m.spark, juice = m.juice;
  const std::vector<eng::TextureId>& confetti = m.confetti;
  // --- effects ---

  eng::ParticleSettings hit = Chips({spark}, 8, 5, 0.16f);
  // Sparks replace the falling chips' defaults: they glow, ignore gravity, live 0.3 s at most and
  // leave within a 140 degree fan instead of a full circle.
  hit.additive = true;
  hit.gravity = 0;
  hit.lifetimeMin = 0.15f;
  hit.lifetimeMax = 0.3f;
  hit.directionDeg = -90;
  hit.spreadDeg = 140;
  hit.colorStart = {1, 0.95f, 0.7f, 1};
  hit.colorEnd = {1, 0.6f, 0.2f, 0};
  a->hitParticle = Effect(e, "HitSparks", hit);
  eng::ParticleSettings splash = Chips({chipWood}, 5, 3, 0.18f);
  splash.spawnRadius = 0.3f;
  splash.directionDeg = -90;
  splash.spreadDeg = 120;
  a->splashParticle = Effect(e, "WoodDust", splash);
  eng::ParticleSettings burst = Chips({chipWood}, 26, 8, 0.45f);
  burst.spawnRadius = 1.0f;
  burst.lifetimeMin = 0.8f;
  burst.lifetimeMax = 1.4f;
  a->woodSplat = Effect(e, "WoodSplat", burst);
  // Only the texture changes; the wood burst built above has its own copy of the settings and
  // keeps its brown chips.
  burst.textures = {chipBlue};
  a->blueWoodSplat = Effect(e, "BlueWoodSplat", burst);
  eng::ParticleSettings party = Chips(confetti, 60, 8, 0.2f);
  party.gravity = -6;
  party.lifetimeMin = 1.0f;
  party.lifetimeMax = 1.8f;
  party.colorStart = {1, 1, 1, 1};
  a->celebration = Effect(e, "Celebration", party);

  // --- the default knife ---
  {
    eng::Node* n = e.CreateTemplate("Knife");
    n->SetTag("Knife");
    auto* sprite = n->Add<eng::Sprite>();
    sprite->texture = a->knifeSprite;
    sprite->pixelsPerUnit = ppuKnife;
    sprite->sortingOrder = 5;
    auto* body = n->Add<eng::Body>();
    body->SetKinematic(true);
    body->SetGravityScale(0);
    body->SetFreezeRotation(true);
    // At speed 32 a knife would cover about half a unit in a sixtieth of a second, enough to pass
    // a thin shape between steps; bullet mode is there to catch such hits.
    body->SetBullet(true);
    body->SetMass(1);
    // The blade's box stops short of the tip so a knife bites into the wood before it stops;
    // the handle's box is what a later knife strikes.
    eng::Vec2 size = sprite->LocalSize();
    // The size comes from the picture and its pixels per unit, so both must be set on the sprite
    // before this point.
    float h = size.y, w = size.x;
    // Measured from the picture's centre, the blade's box runs from -0.19h to 0.23h, well short of
    // the tip at 0.5h. The handle's runs from -0.50h to -0.04h, so the two overlap a little.
    auto* blade = n->Add<eng::BoxShape>(eng::Vec2{w * 0.5f, h * 0.42f}, eng::Vec2{0, h * 0.02f});
    auto* handle = n->Add<eng::BoxShape>(eng::Vec2{w * 0.62f, h * 0.46f}, eng::Vec2{0, -h * 0.27f});
    // Both boxes start disabled, so a new knife can strike nothing until they are enabled.
    blade->SetEnabled(false);
    handle->SetEnabled(false);
    auto* k = n->Add<Knife>();
    k->speed = 32;
    k->ThrowKnifeSfx = a->sounds.throwWhoosh;
    k->knifeHitsfx = a->sounds.knifeClang;
    a->knifeTemplate = k;
  }

  // --- the apple ---
  {
    eng::Node* n = e.CreateTemplate("Apple");
    n->SetTag("Apple");
    auto* sprite = n->Add<eng::Sprite>();
    sprite->texture = appleTex;
    // A picture of 128 * q pixels at 156 * q pixels per unit is about 0.82 units across. The
    // trigger's radius of 0.34 therefore lies a little inside the picture's edge.
    sprite->pixelsPerUnit = 156 * q;
    sprite->sortingOrder = 4;
    auto* body = n->Add<eng::Body>();
    body->SetKinematic(true);
    body->SetMass(0.5f);
    auto* trigger = n->Add<eng::CircleShape>(0.34f);
    // A trigger reports the overlap without a physical push, so the apple does not deflect a
    // knife.
    trigger->isTrigger = true;
    auto* apple = n->Add<Apple>();
    apple->appleHitSfx = a->sounds.appleSplat;
    eng::ParticleSettings juiceFx = Chips({juice}, 12, 4, 0.3f);
    juiceFx.lifetimeMin = 0.4f;
    juiceFx.lifetimeMax = 0.8f;
    auto* fx = n->Add<eng::ParticleEffect>();
    fx->settings = juiceFx;
    fx->destroyWhenDone = false;  // the apple removes itself 3 s after it is hit
    a->appleTemplate = n;
  }

  // --- wheels ---
  auto makeWheel = [&](const content::WheelDef& def, int index) -> Circle* {
    eng::Node* n = e.CreateTemplate("Wheel_" + def.id);
    n->SetTag("Wood");
    auto* sprite = n->Add<eng::Sprite>();
    if (def.isBoss) {
      // Skips the first five characters and reads a number from the rest, so "boss_2" gives 2. The
      // skin must be at least five characters long, and text without digits reads as 0. The
      // remainder below wraps numbers past the last picture.
      int b = std::atoi(def.skin.c_str() + 5);
      sprite->texture = bossWheels[static_cast<size_t>(b) % bossWheels.size()];
    } else if (def.skin == "blue_wood") {
      // The wheel's place in the content list picks the picture and wraps around: with three
      // pictures, index 4 uses number 1.
      sprite->texture = blueWheels[static_cast<size_t>(index) % blueWheels.size()];
    } else {
      // Any other skin name falls back to plain wood.
      sprite->texture = woodWheels[static_cast<size_t>(index) % woodWheels.size()];
    }
    sprite->pixelsPerUnit = ppuWheel;
    sprite->sortingOrder = 3;
    // The rim is the picture's edge (known without drawing the picture).
    n->Add<eng::CircleShape>(static_cast<float>(m.wheelPx) / ppuWheel * 0.5f);
    auto* c = n->Add<Circle>();
    c->totalKnife = def.totalKnife;
    c->RandomRotation = Turns(def.rotation);
    c->RandomLevels = Layouts(def.layouts);
    c->isBoss = def.isBoss;
    // The wheels share these effect templates, which is why the effects have to be built first.
    c->hitParticle = a->hitParticle;
    c->splashParticle = a->splashParticle;
    c->WoodSplatParticle = a->woodSplat;
    c->BlueWoodSplatParticle = a->blueWoodSplat;
    c->woodHitSfx = a->sounds.woodThunk;
    c->LasthitSfx = a->sounds.lastHitCrack;
    return c;
  };
  // Templates are appended in content order, so an index into the content's wheels also finds the
  // matching template. The bosses below follow the same rule.
  for (size_t i = 0; i < a->wheels.wheels.size(); ++i)
    a->circleTemplates.push_back(makeWheel(a->wheels.wheels[i], static_cast<int>(i)));
  for (size_t i = 0; i < a->wheels.bosses.size(); ++i)
    a->bossTemplates.push_back(
        {a->wheels.bosses[i].name, makeWheel(a->wheels.bosses[i].wheel, static_cast<int>(i))});

  // --- the knife counter's icon ---
  {
    eng::Node* n = e.CreateTemplate("KnifeIcon");
    n->Add<eng::UiRect>()->SetSize(46, 120);
    auto* img = n->Add<eng::UiImage>();
    img->texture = a->knifeIcon;
    img->preserveAspect = true;
    // Lets touches pass through the icon to whatever lies beneath.
    img->raycastTarget = false;
    a->counterIcon = n;
  }

  // --- the master object: kept for the whole run ---
  {
    eng::Node* master = e.CreateTemplate("GameMaster");
    master->Add<GameMaster>();
    master->Add<JobWorker>();
    master->Add<GameConfig>();
    master->Add<AdController>();
    master->Add<AdOverlay>();
    // The fader lives here so that it spans scene loads and finds itself dark afterwards.
    eng::Node* canvas = e.CreateTemplate("FaderCanvas");
    canvas->SetParent(master, false);
    canvas->Add<eng::UiCanvas>()->sortOrder = 100;
    canvas->Add<eng::UiRect>()->Stretch();
    eng::Node* fader = e.CreateTemplate("ScreenFader");
    fader->SetParent(canvas, false);
    fader->Add<eng::UiRect>()->Stretch();
    auto* group = fader->Add<eng::UiGroup>();
    // Starts fully clear and lets input through, so the fader has no effect until a fade begins.
    group->alpha = 0;
    group->blocksRaycasts = false;
    fader->Add<ScreenFader>();  // finds its "Image" child when created
    // The name matters, because ScreenFader looks this child up by it.
    eng::Node* image = e.CreateTemplate("Image");
    image->SetParent(fader, false);
    image->Add<eng::UiRect>()->Stretch();
    auto* img = image->Add<eng::UiImage>();
    img->color = {0.02f, 0.01f, 0.04f, 1};
    image->SetActive(false);
    auto* anim = fader->Add<eng::Animator>();
    const float d = ScreenFader::DURATION;
    // Two states hold a fixed alpha, 0 for Clear and 1 for Out, and two ramp between them over d
    // seconds; halfway through FadingOut the alpha is 0.5. Each ramp ends on the value its
    // following state holds, so there is no jump.
    anim->states = {
        {"ScreenFader_Clear",
         0,
         false,
         {{"", eng::AnimProperty::GroupAlpha, {{0, 0}}, eng::Ease::Linear}}},
        {"ScreenFader_FadingOut",
         d,
         false,
         {{"", eng::AnimProperty::GroupAlpha, {{0, 0}, {d, 1}}, eng::Ease::Linear}}},
        {"ScreenFader_Out",
         0,
         false,
         {{"", eng::AnimProperty::GroupAlpha, {{0, 1}}, eng::Ease::Linear}}},
        {"ScreenFader_FadingIn",
         d,
         false,
         {{"", eng::AnimProperty::GroupAlpha, {{0, 1}, {d, 0}}, eng::Ease::Linear}}},
    };
    // The fade_out trigger leads to FadingOut and then, once that has played, to Out, which keeps
    // the screen dark. The fade_in trigger leads back through FadingIn to Clear. State names here
    // must match those above exactly.
    anim->transitions = {
        {"", "ScreenFader_FadingOut", "fade_out", "", true, false},
        {"", "ScreenFader_FadingIn", "fade_in", "", true, false},
        {"ScreenFader_FadingOut", "ScreenFader_Out", "", "", true, true},
        {"ScreenFader_FadingIn", "ScreenFader_Clear", "", "", true, true},
    };
    a->masterTemplate = master;
  }
}
}  // namespace
