#pragma once
// Each scene's controller makes sure the persistent master object exists and announces the
// scene to the job hook; the home controller then starts analytics.
#include <string>

#include "platform/engine/Component.h"

class BaseController : public eng::Cloneable<BaseController, eng::Behaviour> {
 public:
  eng::Node* gameMaster = nullptr;  // template of the master object
  std::string sceneName;

  void OnCreate() override;
  void OnStart() override;
};

class HomeController : public eng::Cloneable<HomeController, BaseController> {
 public:
  void OnStart() override;
};

class GameController : public eng::Cloneable<GameController, BaseController> {};
