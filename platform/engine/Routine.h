#pragma once
// Waiting routines: C++20 coroutines that wait on game time, on a condition, or for a frame.
//
//   eng::Routine Blink(Node* n) {
//     n->SetActive(true);
//     co_await eng::WaitSeconds(2);
//     n->SetActive(false);
//   }
//   StartRoutine(Blink(node));   // from a Behaviour
//
// A routine belongs to the behaviour that started it and ends unrun when that behaviour's
// object is destroyed or deactivated.
#include <functional>

#if __has_include(<coroutine>)
#include <coroutine>
namespace eng::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace eng::coro
#else
#include <experimental/coroutine>
namespace eng::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace eng::coro
#endif

namespace eng {

// What a suspended routine waits for.
struct WaitState {
  enum class Kind { None, Seconds, Until, Frame } kind = Kind::None;
  double wakeTime = 0;  // game time, for Seconds
  std::function<bool()> until;
};

// Awaitables.
struct WaitSeconds {
  double seconds;
  explicit WaitSeconds(double s) : seconds(s) {}
};
struct WaitUntil {
  std::function<bool()> condition;
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
};
struct NextFrame {};

class Routine {
 public:
  struct promise_type {
    WaitState wait;

    Routine get_return_object() {
      return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    coro::suspend_always await_transform(WaitSeconds w);
    coro::suspend_always await_transform(WaitUntil w) {
      wait.kind = WaitState::Kind::Until;
      wait.until = std::move(w.condition);
      return {};
    }
    coro::suspend_always await_transform(NextFrame) {
      wait.kind = WaitState::Kind::Frame;
      return {};
    }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = o.handle_;
      o.handle_ = nullptr;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  // Hands the coroutine over to the scheduler.
  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  Handle handle_ = nullptr;
};

// Identifies a started routine so it can be stopped. Zero means none.
struct RoutineHandle {
  unsigned long long id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

}  // namespace eng
