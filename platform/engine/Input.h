#pragma once
// Input as the game sees it in one frame. The platform (window, browser, headless runner)
// fills it before the frame; everything is in screen pixels, origin top left.
#include <vector>

#include "platform/engine/Math.h"

namespace eng {

struct InputState {
  // Primary pointer: the first touch, or the left mouse button.
  bool pointerDown = false;  // went down this frame
  bool pointerUp = false;    // went up this frame
  bool pointerHeld = false;  // is down now
  Vec2 pointerPos;           // pixels
  // Back key (Escape, the phone's back gesture).
  bool backDown = false;
  bool backUp = false;

  // Platform side: feed events, then the engine clears the per-frame edges after the frame.
  void PressPointer(Vec2 pos) {
    pointerDown = true;
    pointerHeld = true;
    pointerPos = pos;
  }
  void MovePointer(Vec2 pos) { pointerPos = pos; }
  void ReleasePointer(Vec2 pos) {
    pointerUp = true;
    pointerHeld = false;
    pointerPos = pos;
  }
  void PressBack() { backDown = true; }
  void ReleaseBack() { backUp = true; }
  void EndFrame() { pointerDown = pointerUp = backDown = backUp = false; }
};

}  // namespace eng
