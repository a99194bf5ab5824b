/*
 * Keeps one GameMaster node across scene loads: the first created claims the instance, and a later
 * duplicate destroys its node.
 */
#include "ui/GameMaster.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"

eng::Ref<GameMaster> GameMaster::instance;
eng::Ref<JobWorker> JobWorker::instance;

void GameMaster::OnCreate() {
  if (!instance) {
    instance = this;
    engine().KeepAcrossLoads(node());
  } else if (instance.get() != this) {
    engine().DestroyImmediate(node());
  } else {
    engine().KeepAcrossLoads(node());
  }
}
