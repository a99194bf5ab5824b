#pragma once
// Puts the game on an engine: physics, UI input, sound output, the ad and analytics services,
// the assets and the two scenes. The desktop program, the browser page, the tests and the
// bench all start the game through here.
#include <memory>
#include <string>

#include "content/scenes/Scenes.h"
#include "platform/engine/Engine.h"

namespace eng {
class PhysicsSystem;
class LocalAdService;
class LocalAnalytics;
class AudioDevice;
}  // namespace eng

struct GameSetupOptions {
  std::string dataDir;     // ads.json is read from here, analytics.jsonl written here ("": none)
  std::string contentDir;  // wheel data; default: the built-in content folder
  bool openAudioDevice = false;
  SceneOptions scenes;
};

struct GameRuntime {
  std::unique_ptr<eng::PhysicsSystem> physics;
  std::shared_ptr<eng::LocalAdService> ads;
  std::shared_ptr<eng::LocalAnalytics> analytics;
  std::unique_ptr<eng::AudioDevice> audio;
  ~GameRuntime();
};

// Installs everything on `engine`; the engine keeps the runtime until it shuts down.
GameRuntime& SetUpGame(eng::Engine& engine, const GameSetupOptions& options);
// Where the shipped wheel data lives for this build.
std::string DefaultContentDir();
