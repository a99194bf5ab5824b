/*
 * Queues pointer and back-key events and replays them into an InputState, one frame's share per
 * Apply. The two queues drain independently, so order holds within each but not between them.
 */
#include "platform/app/InputFeed.h"

namespace eng {

void InputFeed::PointerDown(Vec2 p) { pointer_.push_back({PointerEvent::Kind::Down, p}); }
void InputFeed::PointerMove(Vec2 p) {
  // Only the latest of a run of moves matters.
  if (!pointer_.empty() && pointer_.back().kind == PointerEvent::Kind::Move)
    pointer_.back().pos = p;
  else
    pointer_.push_back({PointerEvent::Kind::Move, p});
}
void InputFeed::PointerUp(Vec2 p) { pointer_.push_back({PointerEvent::Kind::Up, p}); }
void InputFeed::BackDown() { back_.push_back(true); }
void InputFeed::BackUp() { back_.push_back(false); }

void InputFeed::Apply(InputState& input) {
  bool edge = false;
  while (!pointer_.empty()) {
    const PointerEvent& e = pointer_.front();
    if (e.kind == PointerEvent::Kind::Move) {
      input.MovePointer(e.pos);
    } else {
      // A second press or release waits, along with everything behind it: Down, Move, Up gives
      // Down and Move now and Up on the next call.
      if (edge) break;
      edge = true;
      if (e.kind == PointerEvent::Kind::Down)
        input.PressPointer(e.pos);
      else
        input.ReleasePointer(e.pos);
    }
    pointer_.pop_front();
  }
  if (!back_.empty()) {
    if (back_.front())
      input.PressBack();
    else
      input.ReleaseBack();
    back_.pop_front();
  }
}

}  // namespace eng
