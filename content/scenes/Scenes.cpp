/*
 * Builds the home and game scenes in code, node by node, from the shared assets and the widget
 * kit. Both scenes begin with the same base of camera, controller, effect player, apple counter
 * and toast, then add their own pictures and buttons. The game scene mostly creates nodes and
 * hands their pointers to GamePlayManager, which the button listeners call back into. Assets must
 * be built before either builder runs, and within a canvas the creation order matters, because
 * later siblings cover earlier ones.
 */
#include "content/scenes/Scenes.h"

#include "analytics/AnalyticsLog.h"
#include "audio/SoundManager.h"
#include "content/scenes/Assets.h"
#include "content/scenes/UiKit.h"
#include "gameplay/Circle.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/Knife.h"
#include "gameplay/KnifeCounter.h"
#include "menus/GeneralFunction.h"
#include "menus/SceneControllers.h"
#include "menus/SettingUI.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/Sprite.h"
#include "platform/ui/Ui.h"
#include "state/GameManager.h"
#include "ui/Toast.h"

using eng::Vec2;
using kit::palette::kText;

namespace {

eng::Node* MainCamera(eng::Engine& e) {
  eng::Node* n = e.CreateNode("Main Camera");
  auto* cam = n->Add<eng::Camera>();
  cam->orthographicSize = 5;
  cam->background = {0.07f, 0.05f, 0.10f, 1};
  return n;
}

// Looks the manager up at each tap instead of holding a pointer, so a tap with no sound manager
// present is simply silent.
void Click() {
  if (SoundManager* sm = SoundManager::instance.get()) sm->PlaybtnSfx();
}

// The effect player: the first one created serves the whole run.
void SoundPlayer(eng::Engine& e) {
  const GameAssets& a = Assets();
  eng::Node* n = e.CreateNode("SoundManager");
  auto* src = n->Add<eng::AudioSource>();
  src->SetLoop(true);
  auto* sm = n->Add<SoundManager>();
  sm->efxSource = src;
  sm->btnSfx = a.sounds.buttonClick;
  sm->timeSfx = a.sounds.countdownTick;
}

// The persistent apple counter at the top right, with the back key.
void AppleCounter(eng::Engine& e) {
  const GameAssets& a = Assets();
  eng::Node* canvas = kit::Canvas(e, "GeneralFunction", 10);
  auto* gf = canvas->Add<GeneralFunction>();
  eng::Node* box = kit::Box(e, "Apples", canvas, {1, 1}, {-150, -90}, {260, 96});
  auto* bg = box->Add<eng::UiImage>();
  bg->texture = kit::Tex().round;
  bg->color = {1, 1, 1, 0.9f};
  // The counter is only a display, so taps on it fall through to whatever lies beneath.
  bg->raycastTarget = false;
  kit::Image(e, "Icon", box, {0, 0.5f}, {48, 4}, {84, 84}, a.iconApple);
  gf->appleLbl = kit::Label(e, "Count", box, {0.5f, 0.5f}, {30, 0}, {160, 80}, "0", 52,
                            kit::palette::kGold, 4);
  gf->appleLbl->hAlign = eng::HAlign::Center;
}

// The toast banner, with its appear and disappear clips behind the bool "show".
void ToastBanner(eng::Engine& e) {
  eng::Node* canvas = kit::Canvas(e, "ToastCanvas", 50);
  eng::Node* toastNode = kit::Box(e, "Toast", canvas, {0.5f, 0.3f}, {0, 0}, {1000, 120});
  // The banner box is 1000 wide even when its message is short, so it must not take taps meant for
  // the scene below. The same group also carries the alpha that the clips animate.
  toastNode->Add<eng::UiGroup>()->blocksRaycasts = false;
  auto* toast = toastNode->Add<Toast>();
  auto* bg = kit::Image(e, "Background", toastNode, {0.5f, 0.5f}, {0, 0}, {400, 110},
                        kit::Tex().panel, {1, 1, 1, 0.95f});
  auto* msg =
      kit::Label(e, "Message", toastNode, {0.5f, 0.5f}, {0, 0}, {1000, 100}, "", 46, kText, 3);
  toast->backgroundTransform = bg->node()->Get<eng::UiRect>();
  toast->messageTransform = msg->node()->Get<eng::UiRect>();
  auto* anim = toastNode->Add<eng::Animator>();
  // Each entry gives a name, a length in seconds, a loop flag and its tracks. Toast_Show reaches
  // full alpha at 0.2 s while the scale runs from 0.7 to 1 until 0.25 s, with OutBack overshooting
  // slightly before it settles. Key times must stay within the state's length.
  anim->states = {
      {"Toast_Hidden",
       0,
       false,
       {{"", eng::AnimProperty::GroupAlpha, {{0, 0}}, eng::Ease::Linear}}},
      {"Toast_Show",
       0.25f,
       false,
       {{"", eng::AnimProperty::GroupAlpha, {{0, 0}, {0.2f, 1}}, eng::Ease::Linear},
        {"", eng::AnimProperty::ScaleXY, {{0, 0.7f}, {0.25f, 1}}, eng::Ease::OutBack}}},
      {"Toast_Hide",
       0.35f,
       false,
       {{"", eng::AnimProperty::GroupAlpha, {{0, 1}, {0.35f, 0}}, eng::Ease::Linear}}},
  };
  // No transition leads back to Toast_Hidden. Toast_Hide ends at alpha 0, so resting there looks
  // the same. State names and the bool "show" are matched as text, so a rename has to be made here
  // as well.
  anim->transitions = {
      {"", "Toast_Show", "", "show", true, false},
      {"Toast_Show", "Toast_Hide", "", "show", false, false},
  };
}

// The settings panel: sound and vibration switches.
SettingUI* SettingsPanel(eng::Engine& e, eng::Node* canvas) {
  const GameAssets& a = Assets();
  eng::Node* holder = kit::FullScreen(e, "Settings", canvas);
  // SettingUI sits on the holder, which stays active; only the modal root below it is switched on
  // and off. Putting the component on the root would switch it off together with the panel.
  auto* ui = holder->Add<SettingUI>();
  eng::Node* panel = nullptr;
  eng::Node* root = kit::Modal(e, "SettingsPanel", holder, {820, 760}, &panel);
  kit::Label(e, "Title", panel, {0.5f, 1}, {0, -90}, {700, 100}, "SETTINGS", 80,
             kit::palette::kGold, 6);
  kit::Image(e, "SoundIcon", panel, {0, 0.5f}, {130, 80}, {110, 110}, a.iconSoundOn);
  kit::Label(e, "SoundLabel", panel, {0, 0.5f}, {370, 80}, {300, 90}, "Sound", 58, kText, 4)
      ->hAlign = eng::HAlign::Left;
  ui->soundToggle = kit::Switch(e, "SoundToggle", panel, {1, 0.5f}, {-170, 80});
  kit::Image(e, "VibrationIcon", panel, {0, 0.5f}, {130, -100}, {110, 110}, a.iconVibration);
  kit::Label(e, "VibrationLabel", panel, {0, 0.5f}, {370, -100}, {300, 90}, "Vibration", 58, kText,
             4)
      ->hAlign = eng::HAlign::Left;
  ui->vibrationToggle = kit::Switch(e, "VibrationToggle", panel, {1, 0.5f}, {-170, -100});
  auto* close = kit::Button(e, "Close", panel, {0.5f, 0}, {0, 110}, {360, 120},
                            kit::Tex().buttonOrange, "CLOSE");
  eng::Node* rootNode = root;
  // The raw pointer is sound because the button is a descendant of the root it hides, so the
  // listener goes away with that node.
  close->AddListener([rootNode] {
    Click();
    rootNode->SetActive(false);
  });
  ui->UIParent = root;
  // Hidden only after all children are in place, so the scene opens with the panel closed.
  root->SetActive(false);
  return ui;
}

// What every scene holds: the camera, its controller, the effect player, the apple counter and
// the toast.
template <class Controller>
void SceneBasics(eng::Engine& e, const std::string& sceneName) {
  MainCamera(e);
  // The node name follows from the scene name while the component comes from the template
  // argument, so callers must pass a matching pair. Controller can be any component with
  // gameMaster and sceneName fields.
  eng::Node* controller =
      e.CreateNode(sceneName == "HomeScene" ? "HomeController" : "GameController");
  auto* c = controller->Add<Controller>();
  c->gameMaster = Assets().masterTemplate;
  c->sceneName = sceneName;
  SoundPlayer(e);
  AppleCounter(e);
  ToastBanner(e);
}

// A full-screen backdrop behind everything.
eng::Node* Backdrop(eng::Engine& e, const std::string& name, eng::TextureId texture) {
  eng::Node* bg = e.CreateNode(name);
  auto* s = bg->Add<eng::Sprite>();
  s->texture = texture;
  // The camera's orthographicSize of 5 is half the view height, so 10 units fill it from top to
  // bottom, and 10 * 9 / 16 = 5.625 units is the width. Change this together with the camera.
  s->size = {10.0f * 9.0f / 16.0f, 10.0f};  // the whole play area, whatever the picture's size
  // Far below the title wheel's orders of 2 and 3, which leaves room for scene sprites in between.
  s->sortingOrder = -100;
  return bg;
}

}  // namespace

void RegisterGameScenes(eng::Engine& engine, SceneOptions options) {
  engine.RegisterScene("HomeScene", [](eng::Engine& e) { BuildHomeScene(e); });
  // The builder runs later, when the scene is loaded, so it keeps its own copy of the options
  // rather than a reference to the parameter.
  engine.RegisterScene("GameScene", [options](eng::Engine& e) { BuildGameScene(e, options); });
}

void BuildHomeScene(eng::Engine& e) {
  const GameAssets& a = Assets();
  SceneBasics<HomeController>(e, "HomeScene");
  // Index 0 is read without a check, so the assets must supply at least one backdrop.
  Backdrop(e, "Background", a.backgrounds[0]);

  // A turning wheel with knives in it, as the title's picture.
  eng::Node* logo = e.CreateNode("LogoWheel");
  logo->SetPosition({0, 1.2f, 0});
  auto* ls = logo->Add<eng::Sprite>();
  ls->texture = a.logoWheel;
  ls->size = {3.2f, 3.2f};
  ls->sortingOrder = 3;
  // Five knives stand 72 degrees apart at 1.8 units from the centre, just past the wheel's
  // half-size of 1.6. For i = 1 the position is about (0.56, 1.71) and the rotation is 162
  // degrees, the extra 90 turning the sprite to lie along the radius. Order 2 against the wheel's
  // 3 tucks the inner ends behind the wheel.
  for (int i = 0; i < 5; ++i) {
    eng::Node* k = e.CreateNode("LogoKnife", logo);
    float ang = i * 72.0f * eng::kDegToRad;
    k->SetLocalPosition({std::cos(ang) * 1.8f, std::sin(ang) * 1.8f, 0});
    k->SetLocalRotation(i * 72.0f + 90.0f);
    auto* ks = k->Add<eng::Sprite>();
    ks->texture = a.knifeSprite;
    // Makes the knife 1.1 units tall whatever resolution its picture was drawn at: a 220-pixel
    // picture gives 200 pixels per unit, and 220 / 200 = 1.1.
    ks->pixelsPerUnit = static_cast<float>(eng::Textures::Get(a.knifeSprite)->height) / 1.1f;
    ks->sortingOrder = 2;
  }
  // Turns its node clockwise by 60 degrees a second, one full turn in 6 seconds. Scaling by
  // deltaTime keeps the speed independent of the frame rate, and the knives follow because they
  // are children of the wheel.
  struct Spin : eng::Cloneable<Spin, eng::Behaviour> {
    void OnFrame() override {
      node()->SetLocalRotation(node()->localRotation() - 60.0f * engine().time().deltaTime);
    }
  };
  logo->Add<Spin>();

  eng::Node* canvas = kit::Canvas(e, "HomeCanvas", 0);
  kit::Label(e, "Title", canvas, {0.5f, 1}, {0, -250}, {1000, 170}, "WHIRLWOOD", 124,
             kit::palette::kGold, 10);
  // The score is read once, while the scene is being built; the label is not kept, so a new best
  // shows only when the scene is built again.
  kit::Label(e, "Best", canvas, {0.5f, 0.36f}, {0, 0}, {900, 80},
             "BEST " + std::to_string(GameManager::HighScore()), 60, kText, 5);
  auto* play = kit::Button(e, "Play", canvas, {0.5f, 0.25f}, {0, 0}, {560, 190},
                           kit::Tex().buttonGreen, "PLAY", a.iconPlay);
  // The tap is logged before the load is requested. Without a GeneralFunction instance the button
  // still clicks and logs, but no scene change follows.
  play->AddListener([] {
    Click();
    AnalyticsLog::ShowLog(Logs::btPlay, {});
    if (GeneralFunction* gf = GeneralFunction::intance.get())
      gf->LoadSceneWithLoadingScreen("GameScene");
  });
  SettingUI* settings = SettingsPanel(e, canvas);
  auto* gear =
      kit::IconButton(e, "SettingsButton", canvas, {0, 1}, {100, -90}, 130, a.iconSettings);
  gear->AddListener([] {
    Click();
    if (SettingUI* s = SettingUI::intance.get()) s->showUI();
  });
  // The panel was created before the gear button, so it is moved to the end of the canvas's
  // children; otherwise the gear would draw over the open panel and take taps through it.
  settings->node()->SetSiblingIndex(static_cast<int>(canvas->ChildCount()));
}

void BuildGameScene(eng::Engine& e, const SceneOptions& options) {
  // Has to come before the boss sounds are copied into the manager further down, since this call
  // is what makes them.
  BuildLaterSounds();
  const GameAssets& a = Assets();
  SceneBasics<GameController>(e, "GameScene");

  // Scenery: one backdrop per theme, switched by stage.
  std::vector<eng::Node*> scenery;
  // One node is made per picture and only the first starts active. The list keeps theme order,
  // which the assignment to the manager's fields below relies on.
  for (size_t i = 0; i < a.backgrounds.size(); ++i) {
    eng::Node* bg = Backdrop(e, "Scenery" + std::to_string(i), a.backgrounds[i]);
    bg->SetActive(i == 0);
    scenery.push_back(bg);
  }

  eng::Node* wheelAnchor = e.CreateNode("CircleSpawnPoint");
  wheelAnchor->SetPosition({0, 1.5f, 0});
  eng::Node* knifeAnchor = e.CreateNode("KnifeSpawnPoint");
  knifeAnchor->SetPosition({0, -3.1f, 0});

  eng::Node* managerNode = e.CreateNode("GamePlayManager");
  auto* gm = managerNode->Add<GamePlayManager>();
  gm->circleTemplates = a.circleTemplates;
  gm->BossTemplates = a.bossTemplates;
  gm->circleSpawnPoint = wheelAnchor;
  gm->knifeTemplate = a.knifeTemplate;
  gm->KnifeSpawnPoint = knifeAnchor;
  gm->AppleTemplate = a.appleTemplate;
  gm->isDebug = options.debugStart;
  gm->cLevel = options.debugStage;
  gm->bossFightStartSounds = a.sounds.bossIntro;
  gm->bossFightEndSounds = a.sounds.bossOutro;
  // Pointers to the manager's own fields, in the same order as the themes, so that a loop can fill
  // them. With three backdrops only firststage, onesport and twosport are set. The bound of 11 is
  // the length of this array and must change with it.
  eng::Node** decorations[] = {&gm->firststage, &gm->onesport,   &gm->twosport,   &gm->threesport,
                               &gm->onealien,   &gm->twoalien,   &gm->threealien, &gm->fouralien,
                               &gm->onefood,    &gm->secondfood, &gm->thirdfood};
  for (size_t i = 0; i < scenery.size() && i < 11; ++i) *decorations[i] = scenery[i];
  gm->stageIconActiveColor = kit::palette::kGold;
  gm->stageIconNormalColor = {1, 1, 1, 0.85f};

  // --- HUD ---
  eng::Node* hud = kit::Canvas(e, "HUD", 0);
  gm->lblScore = kit::Label(e, "Score", hud, {0.5f, 1}, {0, -120}, {600, 140}, "0", 120, kText, 8);
  gm->lblStage =
      kit::Label(e, "Stage", hud, {0.5f, 1}, {0, -230}, {700, 70}, "STAGE 1", 50, kText, 4);
  eng::Node* marks = kit::Box(e, "StageMarks", hud, {0.5f, 1}, {0, -300}, {460, 60});
  // Centres run from -180 to 180 in steps of 90. The fifth mark stands for the boss, with its own
  // picture and a size of 64 instead of 40. They are pushed left to right, so the index in
  // stageIcons is the position in the row.
  for (int i = 0; i < 5; ++i) {
    bool boss = i == 4;
    float size = boss ? 64.0f : 40.0f;
    auto* mark =
        kit::Image(e, "Mark" + std::to_string(i + 1), marks, {0.5f, 0.5f}, {-180.0f + i * 90.0f, 0},
                   {size, size}, boss ? a.bossMark : a.stageMark);
    gm->stageIcons.push_back(mark);
  }
  // Lives, under the apple counter.
  eng::Node* lives = kit::Box(e, "Lives", hud, {1, 1}, {-150, -180}, {260, 50});
  eng::Node** liveFields[] = {&gm->live1, &gm->live2, &gm->live3, &gm->live4, &gm->live5};
  for (int i = 0; i < 5; ++i)
    *liveFields[i] = kit::Image(e, "Life" + std::to_string(i + 1), lives, {0.5f, 0.5f},
                                {-100.0f + i * 50.0f, 0}, {44, 44}, a.iconHeart)
                         ->node();
  // The markers show the lives left; outside 1..5 they all show, as after a restart.
  const int left = GamePlayManager::lives;
  const bool counted = left >= 1 && left <= 5;
  // Hearts disappear from the left: with 2 lives left the test is i >= 3, so only Life4 and Life5
  // stay. A count of 0 is not in range and shows all five.
  for (int i = 0; i < 5; ++i) (*liveFields[i])->SetActive(!counted || i >= 5 - left);

  // The knife counter: a column of icons at the bottom left.
  eng::Node* counter = kit::Box(e, "KnifeCounter", hud, {0, 0}, {80, 580}, {80, 760});
  auto* layout = counter->Add<eng::UiLayout>();
  layout->direction = eng::UiLayout::Direction::Vertical;
  layout->reverse = true;
  layout->spacing = 8;
  auto* kc = counter->Add<KnifeCounter>();
  kc->knifeIcon = a.counterIcon;
  kc->activeColor = {1, 1, 1, 1};
  kc->deactiveColor = {0.1f, 0.08f, 0.12f, 0.55f};

  auto* gear = kit::IconButton(e, "SettingsButton", hud, {0, 1}, {100, -90}, 130, a.iconSettings);
  // The HUD listeners share this reference and test it before each call, so a tap does nothing
  // once the manager is gone.
  eng::Ref<GamePlayManager> gmr(gm);
  gear->AddListener([gmr] {
    if (gmr) gmr->SettingClick();
  });
  auto* shop = kit::IconButton(e, "ShopButton", hud, {1, 0}, {-110, 330}, 150, a.iconShop);
  shop->AddListener([gmr] {
    if (gmr) gmr->OpenShop();
  });

  // --- boss banners ---
  auto bossBanner = [&](const std::string& name, const std::string& text, float fontSize) {
    // Builds one banner, back to front: glow, ribbon, text, then the mark above them. It is
    // returned inactive, ready for the manager to switch on.
    eng::Node* root = kit::Box(e, name, hud, {0.5f, 0.5f}, {0, 120}, {1080, 400});
    kit::Image(e, "Glow", root, {0.5f, 0.5f}, {0, 0}, {1000, 420}, kit::Tex().glow,
               {1, 0.3f, 0.2f, 0.55f});
    kit::Image(e, "Ribbon", root, {0.5f, 0.5f}, {0, 0}, {900, 240}, kit::Tex().banner);
    kit::Label(e, "Text", root, {0.5f, 0.5f}, {0, 12}, {820, 130}, text, fontSize, kText, 8);
    kit::Image(e, "Mark", root, {0.5f, 0.5f}, {0, 170}, {120, 120}, a.bossMark);
    root->SetActive(false);
    return root;
  };
  gm->bossFightStart = bossBanner("BossFightStart", "BOSS FIGHT!", 96);
  // The longer text gets a smaller font, 74 against 96, to fit the same 820-wide label.
  gm->bossFightEnd = bossBanner("BossFightEnd", "BOSS DEFEATED!", 74);
  // Confetti over the wheel whenever the victory banner comes up.
  struct Confetti : eng::Cloneable<Confetti, eng::Behaviour> {
    eng::Node* effect = nullptr;
    eng::Vec3 at;
    // Runs each time the banner is activated and creates a fresh copy of the effect at a fixed
    // world position, not under the banner, so hiding the banner does not hide the confetti.
    // Without an effect it does nothing.
    void OnEnable() override {
      if (!effect) return;
      eng::Node* fx = engine().Instantiate(effect, at, 0.0f);
      if (auto* p = fx->Get<eng::ParticleEffect>()) p->Play();
    }
  };
  // The banner is already inactive at this point, so effect and position are filled in before its
  // first activation.
  auto* confetti = gm->bossFightEnd->Add<Confetti>();
  confetti->effect = a.celebration;
  confetti->at = {0, 1.8f, 0};

  // --- the continue offer ---
  eng::Node* panel = nullptr;
  gm->adsShowView = kit::Modal(e, "ContinueOffer", hud, {860, 1100}, &panel);
  kit::Label(e, "Title", panel, {0.5f, 1}, {0, -100}, {760, 110}, "CONTINUE?", 90,
             kit::palette::kGold, 7);
  kit::Image(e, "RingTrack", panel, {0.5f, 0.5f}, {0, 110}, {420, 420}, kit::Tex().ring,
             {1, 1, 1, 0.15f});
  // The gold ring lies exactly over a faint track of the same picture, size and place. Its radial
  // fill lets the manager show part of the circle, with the track visible where the gold is
  // missing.
  gm->adTimerImage = kit::Image(e, "Ring", panel, {0.5f, 0.5f}, {0, 110}, {420, 420},
                                kit::Tex().ring, kit::palette::kGold);
  gm->adTimerImage->fillMethod = eng::FillMethod::Radial360;
  kit::Label(e, "ScoreCaption", panel, {0.5f, 0.5f}, {0, 170}, {300, 60}, "SCORE", 44,
             {1, 1, 1, 0.8f}, 3);
  gm->adSocreLbl =
      kit::Label(e, "Score", panel, {0.5f, 0.5f}, {0, 90}, {340, 130}, "0", 110, kText, 7);
  auto* watch = kit::Button(e, "Watch", panel, {0.5f, 0}, {0, 330}, {620, 160},
                            kit::Tex().buttonGreen, "CONTINUE", a.iconVideo);
  watch->AddListener([gmr] {
    if (gmr) gmr->OnShowAds();
  });
  auto* cancel = kit::Button(e, "Cancel", panel, {0.5f, 0}, {0, 140}, {420, 120},
                             kit::Tex().buttonOrange, "NO THANKS");
  cancel->AddListener([gmr] {
    if (gmr) gmr->CancleAdsShow();
  });
  // Hidden here because Modal returns an active root, whose dim layer would otherwise cover the
  // HUD from the start.
  gm->adsShowView->SetActive(false);

  // --- the game-over view ---
  gm->gameOverView = kit::Modal(e, "GameOver", hud, {860, 1160}, &panel);
  kit::Label(e, "Title", panel, {0.5f, 1}, {0, -100}, {760, 110}, "GAME OVER", 92,
             kit::palette::kRed, 7);
  gm->gameOverStageLbl =
      kit::Label(e, "Stage", panel, {0.5f, 1}, {0, -210}, {700, 80}, "Stage 1", 60, kText, 4);
  kit::Label(e, "ScoreCaption", panel, {0.5f, 0.5f}, {0, 170}, {400, 60}, "SCORE", 48,
             {1, 1, 1, 0.8f}, 3);
  gm->gameOverSocreLbl = kit::Label(e, "Score", panel, {0.5f, 0.5f}, {0, 60}, {600, 170}, "0", 150,
                                    kit::palette::kGold, 8);
  // Ribbon and text share one parent box, so the manager can show or hide both through the single
  // newBestScore pointer.
  eng::Node* best = kit::Box(e, "NewBest", panel, {0.5f, 0.5f}, {0, -80}, {480, 100});
  kit::Image(e, "Ribbon", best, {0.5f, 0.5f}, {0, 0}, {480, 100}, kit::Tex().banner,
             {1, 0.85f, 0.2f, 1});
  kit::Label(e, "Text", best, {0.5f, 0.5f}, {0, 4}, {440, 70}, "NEW BEST!", 56, kText, 5);
  gm->newBestScore = best;
  auto* restart = kit::Button(e, "Restart", panel, {0.5f, 0}, {0, 330}, {620, 160},
                              kit::Tex().buttonGreen, "RESTART", a.iconRestart);
  restart->AddListener([gmr] {
    if (gmr) gmr->RestartGame();
  });
  auto* home = kit::Button(e, "Home", panel, {0.5f, 0}, {0, 140}, {420, 120}, kit::Tex().buttonBlue,
                           "HOME", a.iconHome);
  home->AddListener([gmr] {
    if (gmr) gmr->BackToHome();
  });
  gm->gameOverView->SetActive(false);

  // Created last under the HUD, so it covers the buttons and both modals without the reordering
  // the home scene needs.
  SettingsPanel(e, hud);
}
