#pragma once
// The game's two scenes: "HomeScene" (index 0), where the app opens, and "GameScene" (1).
#include "platform/engine/Engine.h"

struct SceneOptions {
  bool debugStart = false;  // start runs at `debugStage` (the stage controller's debug start)
  int debugStage = 1;
};

void RegisterGameScenes(eng::Engine& engine, SceneOptions options = {});
void BuildHomeScene(eng::Engine& engine);
void BuildGameScene(eng::Engine& engine, const SceneOptions& options);
