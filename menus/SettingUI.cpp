#include "menus/SettingUI.h"

#include "audio/SoundManager.h"
#include "platform/ui/Ui.h"
#include "state/GameManager.h"

eng::Ref<SettingUI> SettingUI::intance;

void SettingUI::OnCreate() {
  if (!intance) intance = this;
}

void SettingUI::OnStart() {
  if (soundToggle) soundToggle->RemoveAllListeners();
  if (vibrationToggle) vibrationToggle->RemoveAllListeners();
  updateUI();  // before the handlers: restoring the switches plays nothing
  if (soundToggle) soundToggle->AddListener(&SettingUI::OnSoundToggle);
  if (vibrationToggle) vibrationToggle->AddListener(&SettingUI::OnVibrationToggle);
}

void SettingUI::updateUI() {
  if (soundToggle) soundToggle->SetIsOn(GameManager::Sound());
  if (vibrationToggle) vibrationToggle->SetIsOn(GameManager::Vibration());
}

void SettingUI::showUI() {
  if (UIParent) UIParent->SetActive(true);
}

void SettingUI::OnSoundToggle(bool value) {
  GameManager::Sound(value);
  if (value)
    if (SoundManager* sm = SoundManager::instance.get()) sm->PlaySingle(sm->btnSfx, 1.0f);
}

void SettingUI::OnVibrationToggle(bool value) {
  GameManager::Vibration(value);
  if (value)
    if (SoundManager* sm = SoundManager::instance.get()) sm->playVibrate();
}
