#include "platform/physics/Body.h"

#include <box2d/box2d.h>

#include "platform/engine/Node.h"
#include "platform/physics/PhysicsSystem.h"

namespace eng {

Body::Body(const Body& other) : Cloneable<Body>(other), settings_(other.settings_) {
  if (other.body_) {
    settings_.velocity = other.velocity();
    settings_.angularVelocity = other.angularVelocity();
  }
}

Body::~Body() {
  if (system_) system_->RemoveBody(this);
}

void Body::OnAttach() {
  if (PhysicsSystem* s = PhysicsSystem::Of(engine())) s->AddBody(this);
}

void Body::OnDetach() {
  if (system_) system_->RemoveBody(this);
}

void Body::OnActivityChanged() {
  if (!body_) return;
  bool on = isActiveAndEnabled();
  if (on != body_->IsEnabled()) {
    body_->SetEnabled(on);
    // While it was away its object may have been moved anywhere.
    if (on) snap_ = true;
  }
  system_->MarkDirty();
}

void Body::SetKinematic(bool kinematic) {
  if (settings_.kinematic == kinematic) return;
  settings_.kinematic = kinematic;
  if (!body_) return;
  body_->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
  // A body let go starts from where its object is now (its parent may have turned since
  // the last step) and keeps the velocity it had while following.
  if (!kinematic) snap_ = true;
  written_ = false;
  system_->EnsureShapes();
  ApplyMass();
}

Vec2 Body::velocity() const {
  if (!body_) return settings_.velocity;
  b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y};
}

void Body::SetVelocity(Vec2 v) {
  settings_.velocity = v;
  if (body_) body_->SetLinearVelocity({v.x, v.y});
}

float Body::angularVelocity() const {
  return body_ ? body_->GetAngularVelocity() * kRadToDeg : settings_.angularVelocity;
}

void Body::SetAngularVelocity(float degreesPerSecond) {
  // Box2D still turns a fixed-rotation body that has an angular velocity.
  if (settings_.freezeRotation) degreesPerSecond = 0;
  settings_.angularVelocity = degreesPerSecond;
  if (body_) body_->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void Body::SetGravityScale(float scale) {
  settings_.gravityScale = scale;
  if (body_) body_->SetGravityScale(scale);
}

void Body::SetFreezeRotation(bool freeze) {
  settings_.freezeRotation = freeze;
  if (freeze) settings_.angularVelocity = 0;
  if (!body_) return;
  body_->SetFixedRotation(freeze);  // resets the mass
  ApplyMass();
}

void Body::SetBullet(bool bullet) {
  settings_.bullet = bullet;
  if (body_) body_->SetBullet(bullet);
}

float Body::mass() const {
  if (settings_.mass > 0) return settings_.mass;
  if (!body_) return 0;
  system_->EnsureShapes();
  float m = 0;
  for (const b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
    b2MassData md;
    f->GetMassData(&md);
    m += md.mass;
  }
  return m;
}

void Body::SetMass(float mass) {
  settings_.mass = mass > 0 ? mass : 0;
  if (!body_) return;
  system_->EnsureShapes();
  ApplyMass();
}

void Body::ApplyMass() {
  if (!body_ || body_->GetType() != b2_dynamicBody) return;
  body_->ResetMassData();
  if (settings_.mass <= 0) return;
  float fromShapes = 0;
  for (const b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
    b2MassData md;
    f->GetMassData(&md);
    fromShapes += md.mass;
  }
  b2MassData md;
  body_->GetMassData(&md);
  if (fromShapes > 0) {
    // Same shape of mass, scaled: the centre stays, the inertia scales with the mass.
    md.I *= settings_.mass / fromShapes;
  } else {
    md.center = {0, 0};
    md.I = settings_.mass * 0.1f;
  }
  md.mass = settings_.mass;
  body_->SetMassData(&md);
}

void Body::AddImpulse(Vec2 impulse) {
  if (!body_ || settings_.kinematic) return;
  system_->EnsureShapes();  // the mass of shapes added this frame counts
  body_->ApplyLinearImpulseToCenter({impulse.x, impulse.y}, true);
}

void Body::AddImpulseAt(Vec2 impulse, Vec2 worldPoint) {
  if (!body_ || settings_.kinematic) return;
  system_->EnsureShapes();
  body_->ApplyLinearImpulse({impulse.x, impulse.y}, {worldPoint.x, worldPoint.y}, true);
}

}  // namespace eng
