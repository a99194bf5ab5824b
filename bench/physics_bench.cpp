// One fixed physics step of a stage in play: a wheel turning at 400°/s with 20 knives stuck
// in it and one knife in flight; then the same bodies in a bare Box2D world, for the cost
// of the engine's bookkeeping (following the scene tree, writing back, contacts).
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "bench/bench.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Body.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Shapes.h"

namespace {

using namespace eng;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kDegPerSec = 400;
constexpr int kStuck = 20;
constexpr float kRim = 1.4f, kHandleAt = 1.8f;
const b2Vec2 kWheelAt{0, 2};
// The flying knife starts again before it reaches the stuck ones.
constexpr int kFlightSteps = 6;
const b2Vec2 kThrowFrom{0, -5}, kThrowVelocity{0, 30};

}  // namespace

WW_BENCH(physics_step_wheel_20_knives) {
  Engine engine;
  auto physics = PhysicsSystem::Install(engine);
  Node* wheel = engine.CreateNode("wheel");
  wheel->SetPosition({kWheelAt.x, kWheelAt.y, 0});
  wheel->Add<CircleShape>(kRim);
  for (int i = 0; i < kStuck; ++i) {
    float deg = 360.0f * static_cast<float>(i) / kStuck, a = deg * kDegToRad;
    Node* knife = engine.CreateNode("stuck", wheel);
    knife->SetLocalPosition({kHandleAt * std::sin(a), -kHandleAt * std::cos(a), 0});
    knife->SetLocalRotation(deg);
    knife->Add<Body>()->SetKinematic(true);
    knife->Add<BoxShape>(Vec2{0.2f, 1});
  }
  Node* thrown = engine.CreateNode("knife");
  auto* body = thrown->Add<Body>();
  body->SetBullet(true);
  body->SetGravityScale(0);
  thrown->Add<BoxShape>(Vec2{0.2f, 1});

  int step = 0;
  double us = bench::MicrosPerCall([&] {
    if (step++ % kFlightSteps == 0) {
      thrown->SetPosition({kThrowFrom.x, kThrowFrom.y, 0});
      body->SetVelocity({kThrowVelocity.x, kThrowVelocity.y});
    }
    wheel->SetLocalRotation(wheel->localRotation() + kDegPerSec * kDt);
    physics->FixedStep(kDt);
  });
  reporter.Report("physics_step_wheel_20_knives", us, "us");
}

WW_BENCH(physics_box2d_bare_step_same_bodies) {
  const PhysicsSettings settings;
  b2World world({settings.gravity.x, settings.gravity.y});
  b2BodyDef def;
  def.type = b2_kinematicBody;
  def.position = kWheelAt;
  def.angularVelocity = kDegPerSec * kDegToRad;
  b2Body* wheel = world.CreateBody(&def);
  b2CircleShape rim;
  rim.m_radius = kRim;
  wheel->CreateFixture(&rim, 1);

  b2PolygonShape blade;
  blade.SetAsBox(0.1f, 0.5f);
  b2Body* stuck[kStuck];
  float angle[kStuck];
  auto handlePose = [](float a) {
    return b2Vec2(kWheelAt.x + kHandleAt * std::sin(a), kWheelAt.y - kHandleAt * std::cos(a));
  };
  for (int i = 0; i < kStuck; ++i) {
    angle[i] = 2 * b2_pi * static_cast<float>(i) / kStuck;
    b2BodyDef k;
    k.type = b2_kinematicBody;
    k.position = handlePose(angle[i]);
    k.angle = angle[i];
    stuck[i] = world.CreateBody(&k);
    stuck[i]->CreateFixture(&blade, 1);
  }
  b2BodyDef t;
  t.type = b2_dynamicBody;
  t.bullet = true;
  t.gravityScale = 0;
  b2Body* thrown = world.CreateBody(&t);
  thrown->CreateFixture(&blade, 1);

  const float turn = kDegPerSec * kDegToRad * kDt;
  const int n = std::max(1, settings.subSteps);
  int step = 0;
  double us = bench::MicrosPerCall([&] {
    if (step++ % kFlightSteps == 0) {
      thrown->SetTransform(kThrowFrom, 0);
      thrown->SetLinearVelocity(kThrowVelocity);
    }
    // The stuck knives ride the wheel the same way: a velocity that lands them on their
    // next pose at the end of the step.
    for (int i = 0; i < kStuck; ++i) {
      angle[i] += turn;
      stuck[i]->SetLinearVelocity((1 / kDt) * (handlePose(angle[i]) - stuck[i]->GetPosition()));
      stuck[i]->SetAngularVelocity(turn / kDt);
    }
    for (int s = 0; s < n; ++s)
      world.Step(kDt / static_cast<float>(n), settings.velocityIterations,
                 settings.positionIterations);
  });
  reporter.Report("physics_box2d_bare_step_same_bodies", us, "us");
}
