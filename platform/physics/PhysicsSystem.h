#pragma once
// The 2D physics system: a Box2D world stepped at the engine's fixed step.
//
// Units: one game unit is one Box2D metre. Our bodies (a knife 1 long and 0.2 wide, a wheel
// of radius 1.4, speeds up to ~35 units/s) sit inside Box2D's comfortable range of 0.1 to 10
// metres, so no scale factor is needed: the contact skin (b2_linearSlop 0.005, polygon radius
// 0.01) is about a hundredth of a knife's width, below a pixel on a phone.
//
// Each fixed step:
//   1. shapes are (re)built where they were added, enabled, disabled, resized or rescaled
//   2. kinematic bodies are given the velocity that brings them to their object's world pose
//      by the end of the step (so contacts with fast bodies sweep), or jump there when far;
//      dynamic bodies moved by code jump to their object
//   3. the world steps (sub-steps of dt / subSteps)
//   4. dynamic bodies write their world pose into their objects
//   5. contacts that began are delivered: OnCollisionBegin / OnTriggerEnter on both objects
//
// Keep the system alive for as long as the engine runs and destroy it before the engine.
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"

class b2Body;
class b2Contact;
class b2World;

namespace eng {

class Body;
class Shape;

struct PhysicsSettings {
  Vec2 gravity{0, -9.81f};  // world units per second², times each body's gravity scale
  int velocityIterations = 8;
  int positionIterations = 3;
  // World steps per fixed step. Continuous collision already keeps fast knives out of thin
  // handles at one; two doubles the cost.
  int subSteps = 1;
  // A kinematic body further than this from its object at a step jumps there instead of
  // sweeping through everything between (an object placed somewhere new).
  float teleportDistance = 2.0f;
};

class PhysicsSystem final : public EngineSystem {
 public:
  // Registers with the engine and takes in the bodies and shapes already in its world.
  explicit PhysicsSystem(Engine& engine, PhysicsSettings settings = {});
  ~PhysicsSystem() override;
  PhysicsSystem(const PhysicsSystem&) = delete;
  PhysicsSystem& operator=(const PhysicsSystem&) = delete;

  // The usual way in: the app keeps the returned owner. Null (and an error logged) when the
  // engine already has a physics system.
  static std::unique_ptr<PhysicsSystem> Install(Engine& engine, PhysicsSettings settings = {});
  // The system installed on the engine, or null.
  static PhysicsSystem* Of(const Engine& engine);

  void FixedStep(float dt) override;
  void SceneUnloading() override;

  // Builds the shapes that changed since the last step, without stepping.
  void SyncShapes();

  Vec2 gravity() const;
  void SetGravity(Vec2 gravity);
  const PhysicsSettings& settings() const { return settings_; }
  Engine& engine() const { return engine_; }
  b2World& world() { return *world_; }
  // How many fixtures were built so far (tests watch rebuilds with it).
  unsigned long long fixtureBuilds() const { return fixtureBuilds_; }

 private:
  friend class Body;
  friend class Shape;
  class Listener;
  struct OwnBody {  // the body of a shape with no Body above it
    Ref<Node> node;
    b2Body* body = nullptr;
    bool used = false;
    bool snap = true;
  };
  struct Begin {
    Shape* a;
    Shape* b;
  };
  struct Delivery {
    Ref<Node> self;
    Ref<Node> other;
    bool trigger;
  };

  void AddBody(Body* body);
  void RemoveBody(Body* body);
  void AddShape(Shape* shape);
  void RemoveShape(Shape* shape);
  void MarkDirty() { dirty_ = true; }
  void EnsureShapes() {
    if (dirty_) SyncShapes();
  }
  b2Body* NewBody(Node& node, bool kinematic);
  void DestroyBody(b2Body* body);
  void SyncShape(Shape& shape);
  void DropFixture(Shape& shape, bool rebuilding);
  void Follow(b2Body& body, const Node& node, float dt, bool snap);
  void SyncPoses(float dt);
  void WriteBack();
  void OnBegin(b2Contact* contact);
  void Deliver();

  Engine& engine_;
  PhysicsSettings settings_;
  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  std::vector<Body*> bodies_;
  std::vector<Shape*> shapes_;
  std::unordered_map<unsigned long long, OwnBody> ownBodies_;  // by node id
  std::vector<Body*> massDirty_;
  std::vector<Begin> begins_;
  // Pairs touching when one of them was rebuilt: their fresh contact is not news.
  std::vector<Begin> stillTouching_;
  bool dirty_ = true;
  bool stepping_ = false;
  unsigned long long fixtureBuilds_ = 0;
};

}  // namespace eng
