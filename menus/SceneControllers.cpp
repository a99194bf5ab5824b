#include "menus/SceneControllers.h"

#include "platform/engine/Engine.h"
#include "platform/services/Analytics.h"
#include "ui/GameMaster.h"

void BaseController::OnCreate() {
  if (!GameMaster::instance && gameMaster) engine().Instantiate(gameMaster);
}

void BaseController::OnStart() {
  if (JobWorker* jw = JobWorker::instance.get(); jw && jw->onEnterScene)
    jw->onEnterScene(sceneName);
}

void HomeController::OnStart() {
  BaseController::OnStart();
  if (eng::AnalyticsService* a = eng::CurrentAnalytics()) a->Initialize();
}
