#pragma once
// The full-screen fade: darkens in 0.37 s, lets the new scene load, clears in 0.37 s.
#include <functional>

#include "platform/engine/Component.h"

class ScreenFader : public eng::Cloneable<ScreenFader, eng::Behaviour> {
 public:
  static eng::Ref<ScreenFader> instance;
  static constexpr float DURATION = 0.37f;
  eng::Node* image = nullptr;  // the full-screen image, enabled while fading or dark

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  void FadeOut(std::function<void()> onComplete = {});
  void FadeIn(std::function<void()> onComplete = {});
  void GotoScene(int sceneIndex);

 private:
  void OnSceneLoaded();
  int listener_ = 0;
};
