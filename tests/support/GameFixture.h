#pragma once
// A real game on a headless engine: the scenes, physics, UI input, the local ad and analytics
// services, a manual clock and a memory preference store. Frames are stepped at 1/60 s.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdController.h"
#include "autoplay/AutoPlayer.h"
#include "content/scenes/GameSetup.h"
#include "gameplay/GamePlayManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/LocalAds.h"
#include "platform/services/LocalAnalytics.h"
#include "platform/storage/PrefStore.h"
#include "platform/ui/Ui.h"
#include "shop/Gamecountrewarded.h"
#include "state/GameManager.h"

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override { eng::Log::SetEcho(false); }
  void TearDown() override {
    engine.reset();
    eng::Log::SetListener({});
    eng::Log::SetEcho(true);
  }

  // Starts the game on `scene` (0 home, 1 game), optionally at a debug stage.
  void Start(int scene = 1, int debugStage = 0, uint64_t seed = 7) {
    GameManager::isGameOver = false;
    GameManager::_score = 0;
    GameManager::_stage = 0;
    GameManager::selectedKnifeTemplate.reset();
    GamePlayManager::lives = 5;
    Gamecountrewarded::Reset();
    clock = std::make_shared<eng::ManualClock>();
    prefs = std::make_shared<eng::PrefStore>(eng::MakeMemoryPrefStorage());
    eng::EngineConfig cfg;
    cfg.seed = seed;
    cfg.clock = clock;
    cfg.prefs = prefs;
    cfg.screenPixels = {540, 960};
    engine = std::make_unique<eng::Engine>(cfg);
    GameSetupOptions opts;
    if (debugStage > 0) {
      opts.scenes.debugStart = true;
      opts.scenes.debugStage = debugStage;
    }
    runtime = &SetUpGame(*engine, opts);
    runtime->ads->settings().loadSeconds = 0.5;
    engine->LoadSceneNow(scene);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      if (release_) {
        engine->input().ReleasePointer(engine->input().pointerPos);
        release_ = false;
      }
      engine->Frame(1.0 / 60.0);
    }
  }
  void StepSeconds(double s) { Step(static_cast<int>(s * 60 + 0.5)); }
  // Presses the pointer for the next frame (released on the one after).
  void Tap(eng::Vec2 at = {270, 430}) {
    engine->input().PressPointer(at);
    release_ = true;
  }
  // Presses a UI control by its path below a named node, the way a finger would.
  void TapUi(const std::string& root, const std::string& path) {
    eng::Node* r = engine->FindByName(root);
    ASSERT_NE(r, nullptr) << root;
    eng::Node* n = path.empty() ? r : r->Find(path);
    ASSERT_NE(n, nullptr) << root << "/" << path;
    auto* rect = n->Get<eng::UiRect>();
    ASSERT_NE(rect, nullptr);
    eng::Rect s = rect->ScreenRect();
    Tap({s.x + s.w * 0.5f, s.y + s.h * 0.5f});
    Step(2);
  }
  bool Active(const std::string& name) {
    eng::Node* n = engine->FindByName(name);
    return n && n->activeInHierarchy();
  }
  GamePlayManager* gm() { return GamePlayManager::instance.get(); }
  double now() const { return engine->time().time; }

  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (auto& r : runtime->analytics->records())
      out.push_back(r.kind == "progression" ? "progression:" + r.status + ":" + r.name : r.name);
    return out;
  }

  std::shared_ptr<eng::ManualClock> clock;
  std::shared_ptr<eng::PrefStore> prefs;
  std::unique_ptr<eng::Engine> engine;
  GameRuntime* runtime = nullptr;

 private:
  bool release_ = false;
};
