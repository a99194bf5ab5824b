#pragma once
// An apple on a wheel's rim: a knife passing through it pays one apple.
#include "audio/Clip.h"
#include "platform/engine/Component.h"

namespace eng {
class Body;
class Sprite;
class ParticleEffect;
}  // namespace eng

class Apple : public eng::Cloneable<Apple, eng::Behaviour> {
 public:
  eng::ParticleEffect* splatApple = nullptr;  // on the apple's own object; found at creation
  eng::Sprite* Sprite = nullptr;              // found at creation
  ClipRef appleHitSfx;
  eng::Body* rb = nullptr;

  void OnCreate() override;
  void OnStart() override;
  void OnTriggerEnter(eng::Node& other) override;
};
