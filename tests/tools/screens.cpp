// Plays the game headless with the autoplay player and writes a PNG of every view:
//   screens OUTDIR
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "autoplay/AutoPlayer.h"
#include "content/scenes/GameSetup.h"
#include "gameplay/GamePlayManager.h"
#include "platform/engine/Log.h"
#include "platform/gfx/Renderer.h"
#include "platform/services/LocalAds.h"
#include "platform/storage/PrefStore.h"
#include "platform/ui/Ui.h"
#include "state/GameManager.h"
#include "ui/Toast.h"

namespace {
std::string g_out;
void Shot(eng::Engine& e, const std::string& name) {
  eng::Image img = eng::RenderOffscreen(e, 540, 960);
  std::string path = g_out + "/" + name + ".png";
  std::printf("%s %s\n", eng::WritePng(img, path) ? "wrote" : "FAILED", path.c_str());
}
// A node that can't be found counts as inactive, so this can be polled before the view has been
// created.
bool Active(eng::Engine& e, const char* name) {
  eng::Node* n = e.FindByName(name);
  return n && n->activeInHierarchy();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screens OUTDIR\n");
    return 2;
  }
  g_out = argv[1];
  eng::Log::SetEcho(false);
  // Gives each group of shots a fresh engine, a fixed seed and prefs held in memory, so no group
  // starts from another's progress. Stage 0 means the normal start; another value starts the run
  // at that stage.
  auto run = [](int scene, int stage, const std::function<void(eng::Engine&, AutoPlayer&)>& body) {
    eng::EngineConfig cfg;
    cfg.seed = 3;
    cfg.prefs = std::make_shared<eng::PrefStore>(eng::MakeMemoryPrefStorage());
    eng::Engine e(cfg);
    GameSetupOptions opts;
    if (stage) {
      opts.scenes.debugStart = true;
      opts.scenes.debugStage = stage;
    }
    GameRuntime& rt = SetUpGame(e, opts);
    rt.ads->settings().loadSeconds = 0.3;
    e.LoadSceneNow(scene);
    e.Frame(1.0 / 60);  // the run starts here: score and stage still hold the last run's
    AutoPlayer bot(e);
    body(e, bot);
  };
  run(0, 0, [](eng::Engine& e, AutoPlayer& bot) {
    // The condition is never met, so this is simply a wait that lasts the whole time limit while
    // the player stays in charge.
    bot.RunUntil([] { return false; }, 1.0);
    Shot(e, "home");
    if (Toast* t = Toast::instance.get()) t->ShowMessage("Press again to exit game", 2.0f);
    bot.RunUntil([] { return false; }, 0.4);
    Shot(e, "toast");
  });
  run(1, 0, [](eng::Engine& e, AutoPlayer& bot) {
    bot.RunUntil([] { return GameManager::score() >= 3; }, 20);
    bot.RunUntil([] { return false; }, 0.05);
    Shot(e, "game");
    if (auto* gm = GamePlayManager::instance.get()) gm->SettingClick();
    bot.RunUntil([] { return false; }, 0.3);
    Shot(e, "settings");
  });
  // Starts one stage before the boss, which the wait below expects at stage 5.
  run(1, 4, [](eng::Engine& e, AutoPlayer& bot) {
    bot.RunUntil([&] { return Active(e, "BossFightStart"); }, 60);
    bot.RunUntil([] { return false; }, 0.5);
    Shot(e, "boss_intro");
    bot.RunUntil(
        [] {
          // The stage number alone isn't enough: a hit must have scored and a wheel must exist
          // before the picture is worth taking.
          return GameManager::Stage() == 5 && GameManager::score() > 0 &&
                 GamePlayManager::instance->currentCircle;
        },
        20);
    bot.RunUntil([] { return false; }, 1.0);
    Shot(e, "boss_wheel");
    bot.RunUntil([&] { return Active(e, "BossFightEnd"); }, 60);
    bot.RunUntil([] { return false; }, 0.6);
    Shot(e, "boss_defeated");
  });
  run(1, 0, [](eng::Engine& e, AutoPlayer& bot) {
    bot.RunUntil([] { return GameManager::score() >= 2; }, 20);
    // Waits for two points first, then aims at knives so that the run ends by hitting one.
    bot.AimAtKnives(true);
    bot.RunUntil([] { return GameManager::isGameOver; }, 120);
    bot.AimAtKnives(false);
    // Steps the engine directly, so the player takes no action: 15 frames are 0.25 s, and the 90
    // below another 1.5 s for the offer to appear.
    for (int i = 0; i < 15; ++i) e.Frame(1.0 / 60);
    Shot(e, "knife_on_knife");
    for (int i = 0; i < 90; ++i) e.Frame(1.0 / 60);
    Shot(e, "continue_offer");
    bot.RunUntil([&] { return Active(e, "RewardedVideo"); }, 3);
    bot.RunUntil([] { return false; }, 1.0);
    Shot(e, "rewarded_video");
    // The flag clearing shows that the run has resumed after the video.
    bot.RunUntil([] { return !GameManager::isGameOver; }, 8);
    bot.RunUntil([] { return false; }, 0.5);
    Shot(e, "continued");
    if (auto* gm = GamePlayManager::instance.get()) {
      // Sets the end of the run by hand and opens the popup directly, instead of playing on to a
      // second loss.
      GameManager::isGameOver = true;
      gm->showGameOverPopup();
    }
    // A third of a second for the popup to come up before the shot.
    for (int i = 0; i < 20; ++i) e.Frame(1.0 / 60);
    Shot(e, "game_over");
  });
  return 0;
}
