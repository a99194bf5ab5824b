#pragma once
// A rigid body. Dynamic bodies are moved by the simulation and write their world pose back
// into their object after each step; kinematic bodies follow their object's world pose
// (moved by code, tweens or a turning parent) and push dynamic bodies out of the way.
//
// The body's shapes are the shapes on its object and on descendants that have no body of
// their own. Settings made before the object joins the world (on a template, say) are kept
// and applied when it does.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class b2Body;

namespace eng {

class PhysicsSystem;

class Body : public Cloneable<Body> {
 public:
  Body() = default;
  // A copy of a live body starts with its current motion.
  Body(const Body& other);
  ~Body() override;

  bool isKinematic() const { return settings_.kinematic; }
  void SetKinematic(bool kinematic);

  // World units per second, of the centre of mass. A kinematic body reports how fast it
  // followed its object during the last step; setting it has no lasting effect.
  Vec2 velocity() const;
  void SetVelocity(Vec2 velocity);
  // Degrees per second, counter-clockwise.
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);

  float gravityScale() const { return settings_.gravityScale; }
  void SetGravityScale(float scale);
  bool freezeRotation() const { return settings_.freezeRotation; }
  void SetFreezeRotation(bool freeze);
  // Continuous collision against other dynamic bodies too (fast, thin things: knives).
  bool bullet() const { return settings_.bullet; }
  void SetBullet(bool bullet);

  // The mass set, or the shapes' density times their area. Setting 0 or less goes back to
  // the shapes' mass.
  float mass() const;
  void SetMass(float mass);

  // Changes the velocity at once by impulse / mass (dynamic bodies only).
  void AddImpulse(Vec2 impulse);
  // The same at a world point: also spins the body.
  void AddImpulseAt(Vec2 impulse, Vec2 worldPoint);

  // The simulation's body, while the object is in a world with a physics system.
  b2Body* box2dBody() const { return body_; }

  void OnAttach() override;
  void OnDetach() override;
  void OnActivityChanged() override;

 private:
  friend class PhysicsSystem;
  struct Settings {
    bool kinematic = false;
    Vec2 velocity;
    float angularVelocity = 0;  // degrees per second
    float gravityScale = 1;
    bool freezeRotation = false;
    bool bullet = false;
    float mass = 0;  // 0: from the shapes
  };
  void ApplyMass();

  Settings settings_;
  PhysicsSystem* system_ = nullptr;
  b2Body* body_ = nullptr;
  // Jump to the object's pose at the next step (new, re-enabled, switched type).
  bool snap_ = true;
  // The local pose written after the last step: anything else means code moved the object.
  bool written_ = false;
  Vec2 writtenLocalPos_;
  float writtenLocalRot_ = 0;
};

}  // namespace eng
