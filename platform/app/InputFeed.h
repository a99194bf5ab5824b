#pragma once
// Between the platform's events and the engine's InputState. Events are queued as they come;
// each frame takes at most one press or release of the pointer and of the back key, so a tap
// whose press and release arrive together (a quick touch, the browser's back gesture) is
// still seen going down on one frame and up on the next.
#include <deque>
#include <vector>

#include "platform/app/AppOptions.h"
#include "platform/engine/Input.h"
#include "platform/engine/Math.h"

namespace eng {

class InputFeed {
 public:
  void PointerDown(Vec2 screenPos);
  void PointerMove(Vec2 screenPos);
  void PointerUp(Vec2 screenPos);
  void BackDown();
  void BackUp();
  // A whole tap or back press.
  void Tap(Vec2 screenPos) {
    PointerDown(screenPos);
    PointerUp(screenPos);
  }
  void Back() {
    BackDown();
    BackUp();
  }

  // Moves this frame's share of the queue into `input` (call before Engine::Frame).
  void Apply(InputState& input);
  bool Empty() const { return pointer_.empty() && back_.empty(); }

 private:
  struct PointerEvent {
    enum class Kind { Down, Move, Up } kind;
    Vec2 pos;
  };
  std::deque<PointerEvent> pointer_;
  std::deque<bool> back_;  // true: down
};

// The --tap / --back script: hands each input to the feed on the frame that reaches its time.
class InputScript {
 public:
  explicit InputScript(std::vector<ScriptedInput> inputs) : inputs_(std::move(inputs)) {}
  // `frameEndTime`: the game time the coming frame ends at. `toScreen` turns output pixels into
  // screen pixels; `center` is where position-less taps land.
  template <class ToScreen>
  void Feed(double frameEndTime, InputFeed& feed, Vec2 center, ToScreen toScreen) {
    while (next_ < inputs_.size() && inputs_[next_].time <= frameEndTime + 1e-9) {
      const ScriptedInput& in = inputs_[next_++];
      if (in.kind == ScriptedInput::Kind::Back)
        feed.Back();
      else
        feed.Tap(in.position ? toScreen(*in.position) : center);
    }
  }
  bool Done() const { return next_ >= inputs_.size(); }

 private:
  std::vector<ScriptedInput> inputs_;
  size_t next_ = 0;
};

}  // namespace eng
