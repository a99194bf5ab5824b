#pragma once
// The persistent master object: created once by the first scene controller that finds none,
// kept across scene loads. It carries the JobWorker with the scene-entry hook.
#include <functional>
#include <string>

#include "platform/engine/Component.h"

class GameMaster : public eng::Cloneable<GameMaster, eng::Behaviour> {
 public:
  static eng::Ref<GameMaster> instance;
  void OnCreate() override;
};

class JobWorker : public eng::Cloneable<JobWorker, eng::Behaviour> {
 public:
  static eng::Ref<JobWorker> instance;
  std::function<void(const std::string&)> onEnterScene;  // raised by scene controllers
  void OnCreate() override { instance = this; }
};
