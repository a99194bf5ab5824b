#pragma once
// One-shot delayed tasks run by a waiting routine on a host behaviour. No cancel: the task
// ends unrun with its host (destroyed or deactivated first).
#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

class Timer {
 public:
  using Task = std::function<void()>;
  static eng::Ref<eng::Behaviour> behaviour;  // host of the most recent Schedule
  static void Schedule(eng::Behaviour* _behaviour, float delay, Task task);
};
