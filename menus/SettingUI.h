#pragma once
// The settings panel with its sound and vibration switches (one panel per scene).
#include "platform/engine/Component.h"

namespace eng {
class UiToggle;
}

class SettingUI : public eng::Cloneable<SettingUI, eng::Behaviour> {
 public:
  static eng::Ref<SettingUI> intance;
  eng::UiToggle* soundToggle = nullptr;
  eng::UiToggle* vibrationToggle = nullptr;
  eng::Node* UIParent = nullptr;

  void OnCreate() override;
  void OnStart() override;
  void showUI();
  void updateUI();

  static void OnSoundToggle(bool value);
  static void OnVibrationToggle(bool value);
};
