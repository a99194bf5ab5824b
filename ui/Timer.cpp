/*
 * Starts one waiting routine per scheduled task; a null host clears the recorded behaviour and
 * drops the task without running it.
 */
#include "ui/Timer.h"

#include "platform/engine/Engine.h"

eng::Ref<eng::Behaviour> Timer::behaviour;

namespace {
eng::Routine RunAfter(float delay, Timer::Task task) {
  co_await eng::WaitSeconds(delay);
  if (task) task();
}
}  // namespace

void Timer::Schedule(eng::Behaviour* _behaviour, float delay, Task task) {
  behaviour = _behaviour;
  if (!_behaviour) return;
  _behaviour->StartRoutine(RunAfter(delay, std::move(task)));
}
