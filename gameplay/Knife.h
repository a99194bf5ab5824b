#pragma once
// Every knife: the one waiting to be thrown, the one in flight, and those stuck in a wheel.
#include "audio/Clip.h"
#include "platform/engine/Component.h"

namespace eng {
class Body;
class BoxShape;
class Sprite;
}  // namespace eng

class Knife : public eng::Cloneable<Knife, eng::Behaviour> {
 public:
  float speed = 1.0f;     // upward impulse of the throw
  bool isFire = false;    // thrown (also set on pre-stuck knives)
  bool isHitted = false;  // stuck, or struck a knife: no longer reacts to collisions
  eng::Body* rb = nullptr;
  ClipRef knifeHitsfx;
  ClipRef ThrowKnifeSfx;

  void OnStart() override;
  void OnCollisionBegin(eng::Node& other) override;
  bool CallMethod(std::string_view name) override;

  void ThrowKnife();
  void DestroyMe();  // fade out over 2 s, then destroy
  void gameOver();

  // The first and second box shapes, in component order.
  void SetShapesEnabled(bool enabled);
  eng::Sprite* sprite() const;

 private:
  eng::Body* FindBody() const;
};
