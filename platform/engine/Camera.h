#pragma once
// An orthographic camera. The main camera decides the visible world: its height is twice the
// orthographic size, its width follows the screen's aspect ratio.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

class Camera : public Cloneable<Camera> {
 public:
  float orthographicSize = 5.0f;  // half the visible height, world units
  Color background{0.1f, 0.1f, 0.12f, 1};
  bool isMain = true;

  // Visible size in world units for a screen of the given pixel size.
  Vec2 ViewSize(Vec2 screenPixels) const;
  Vec2 ScreenToWorld(Vec2 pixel, Vec2 screenPixels) const;
  Vec2 WorldToScreen(Vec2 world, Vec2 screenPixels) const;
};

}  // namespace eng
