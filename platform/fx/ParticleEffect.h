#pragma once
// One-shot particle bursts drawn in world space. An effect removes its own object once every
// particle has died when destroyWhenDone is set (the game never removes effects itself).
//
// Play() adds a burst at the object's world position at that moment; the particles then fly on
// their own. Playing again while a burst is alive adds another, and the object stays until the
// last particle of all of them dies. Every random draw comes from engine().random(), so a run
// with the same seed repeats its bursts exactly.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/gfx/DrawList.h"

namespace eng {

struct ParticleSettings {
  int count = 12;
  float lifetimeMin = 0.4f, lifetimeMax = 0.8f;  // seconds
  float speedMin = 2, speedMax = 5;              // world units / s
  float directionDeg = 90, spreadDeg = 180;      // cone around the direction
  float gravity = -9.8f;                         // world units / s^2 (y)
  float drag = 0.5f;                             // per second
  float sizeMin = 0.1f, sizeMax = 0.2f;          // world units
  float sizeEnd = 1.0f;                          // size multiplier at the end of life
  float spinMin = -360, spinMax = 360;           // degrees / s
  Color colorStart{1, 1, 1, 1};
  Color colorEnd{1, 1, 1, 0};
  std::vector<TextureId> textures;  // one drawn at random per particle
  bool additive = false;
  float spawnRadius = 0;  // particles start within this radius
  int sortingOrder = 10;
};

class ParticleEffect : public Cloneable<ParticleEffect, Behaviour>, public Drawable {
 public:
  ParticleSettings settings;
  bool playOnCreate = false;
  bool destroyWhenDone = true;

  void Play();
  bool IsPlaying() const { return !particles_.empty(); }
  size_t ParticleCount() const { return particles_.size(); }

  void OnCreate() override;
  void OnFrame() override;
  void CollectDraw(DrawList& list, const DrawContext& ctx) override;

 private:
  struct Particle {
    Vec2 pos, vel;
    float age = 0, life = 1, size = 0.1f, rot = 0, spin = 0;
    TextureId texture = 0;
  };
  std::vector<Particle> particles_;
  bool played_ = false;
};

}  // namespace eng
