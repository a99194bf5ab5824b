#pragma once
// A service object that lives for the whole run: scene loading by name, the faded load into
// the game, the persistent apple label, and the press-twice back key.
#include <string>

#include "platform/engine/Component.h"

namespace eng {
class UiText;
}

class GeneralFunction : public eng::Cloneable<GeneralFunction, eng::Behaviour> {
 public:
  static eng::Ref<GeneralFunction> intance;
  eng::UiText* appleLbl = nullptr;
  double EscTime = -1;  // app time of the last prompt; negative: none yet

  void OnCreate() override;
  void OnFrame() override;

  void LoadSceneByName(const std::string& sceneName);
  void LoadSceneWithLoadingScreen(const std::string& sceneName);
  std::string LoadedSceneName() const;
  void SetAppleText(const std::string& text);
};
