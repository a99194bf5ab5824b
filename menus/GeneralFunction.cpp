#include "menus/GeneralFunction.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"
#include "state/CUtils.h"
#include "state/GameManager.h"
#include "ui/Toast.h"

eng::Ref<GeneralFunction> GeneralFunction::intance;

void GeneralFunction::OnCreate() {
  if (intance && intance.get() != this) {
    engine().DestroyImmediate(node());
    return;
  }
  intance = this;
  engine().KeepAcrossLoads(node());
  SetAppleText(std::to_string(GameManager::Apple()));
}

void GeneralFunction::SetAppleText(const std::string& text) {
  if (appleLbl) appleLbl->SetText(text);
}

void GeneralFunction::OnFrame() {
  auto& e = engine();
  if (!e.input().backUp) return;
  double now = e.time().realTime;
  if (EscTime >= 0 && now - EscTime < 3.0) {
    e.services().Quit();
    return;
  }
  if (Toast* t = Toast::instance.get()) t->ShowMessage("Press again to exit game", 2.0f);
  EscTime = now;
}

void GeneralFunction::LoadSceneByName(const std::string& sceneName) {
  engine().LoadScene(sceneName);
}

void GeneralFunction::LoadSceneWithLoadingScreen(const std::string&) { CUtils::LoadScene(1, true); }

std::string GeneralFunction::LoadedSceneName() const { return engine().activeSceneName(); }
