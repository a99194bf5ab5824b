/*
 * Keeps a Box2D world in step with an engine's nodes. Bodies and shapes register here, and a fixed
 * step first brings fixtures up to date, then moves bodies to where code put their objects, steps
 * the world, writes dynamic poses back and finally reports new contacts to the game. Shapes with
 * no body on their node or above it hang on a kinematic body made here for their node. Contacts
 * are only queued while Box2D is stepping, so game callbacks run when the world may be changed
 * again.
 */
#include "platform/physics/PhysicsSystem.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/engine/Log.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shapes.h"

namespace eng {
namespace {

std::vector<PhysicsSystem*>& Installed() {
  static std::vector<PhysicsSystem*> systems;
  return systems;
}

// Brings an angle difference into -pi..pi so bodies turn the short way: going from 350 to 10
// degrees gives -340, which becomes +20.
float WrapPi(float a) {
  a = std::remainder(a, 2 * kPi);
  return a;
}

// The body's frame: the object's world position and rotation, without scale.
Matrix2D BodyFrame(const Node& node) {
  return Matrix2D::Make(node.position().xy(), node.rotation(), {1, 1});
}

template <class Key>
bool SameKey(const Key& a, const Key& b) {
  // Below this a rebuild would be invisible; above it a slow scale tween still gets through,
  // since the drift is measured from the last build, not the last step.
  constexpr float kTolerance = 1e-4f;
  // One value out of tolerance is enough. A value creeping by 0.00004 a step passes twice and
  // fails on the third, at 0.00012.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i] - b[i]) > kTolerance) return false;
  return true;
}

// SyncShape stores the pointer when it builds the fixture.
Shape* ShapeOf(b2Fixture* f) { return reinterpret_cast<Shape*>(f->GetUserData().pointer); }

}  // namespace

class PhysicsSystem::Listener : public b2ContactListener {
 public:
  explicit Listener(PhysicsSystem& system) : system_(system) {}
  void BeginContact(b2Contact* contact) override { system_.OnBegin(contact); }

 private:
  PhysicsSystem& system_;
};

PhysicsSystem::PhysicsSystem(Engine& engine, PhysicsSettings settings)
    : engine_(engine),
      settings_(settings),
      world_(std::make_unique<b2World>(b2Vec2(settings.gravity.x, settings.gravity.y))),
      listener_(std::make_unique<Listener>(*this)) {
  world_->SetContactListener(listener_.get());
  Installed().push_back(this);
  engine_.AddSystem(this);
  // Components attached before this system existed found nothing to register with, so they are
  // collected here. Those that already have a system are skipped and never listed twice.
  for (Body* b : engine_.FindAll<Body>())
    if (!b->system_) AddBody(b);
  for (Shape* s : engine_.FindAll<Shape>())
    if (!s->system_) AddShape(s);
}

PhysicsSystem::~PhysicsSystem() {
  engine_.RemoveSystem(this);
  std::erase(Installed(), this);
  // The components outlive the world: they keep their settings and motion for a later system.
  for (Body* b : bodies_) {
    // Must come before body_ is cleared: velocity() reads the live body while there is one, and
    // the stored setting afterwards.
    b->settings_.velocity = b->velocity();
    b->settings_.angularVelocity = b->angularVelocity();
    b->body_ = nullptr;
    b->system_ = nullptr;
  }
  for (Shape* s : shapes_) {
    s->fixture_ = nullptr;
    s->fixtureBody_ = nullptr;
    s->owner_ = nullptr;
    s->system_ = nullptr;
  }
  world_->SetContactListener(nullptr);
  world_.reset();
}

// The caller owns the result, and destroying it uninstalls physics. Null when this engine already
// has a system.
std::unique_ptr<PhysicsSystem> PhysicsSystem::Install(Engine& engine, PhysicsSettings settings) {
  if (Of(engine)) {
    Log::Error("physics is already installed on this engine");
    return nullptr;
  }
  return std::make_unique<PhysicsSystem>(engine, settings);
}

PhysicsSystem* PhysicsSystem::Of(const Engine& engine) {
  for (PhysicsSystem* s : Installed())
    if (&s->engine_ == &engine) return s;
  return nullptr;
}

Vec2 PhysicsSystem::gravity() const {
  b2Vec2 g = world_->GetGravity();
  return {g.x, g.y};
}

void PhysicsSystem::SetGravity(Vec2 gravity) {
  settings_.gravity = gravity;
  world_->SetGravity({gravity.x, gravity.y});
}

// --- registration ---

b2Body* PhysicsSystem::NewBody(Node& node, bool kinematic) {
  b2BodyDef def;
  def.type = kinematic ? b2_kinematicBody : b2_dynamicBody;
  Vec3 p = node.position();
  def.position = {p.x, p.y};
  def.angle = node.rotation() * kDegToRad;
  return world_->CreateBody(&def);
}

void PhysicsSystem::DestroyBody(b2Body* body) {
  if (!body) return;
  // Box2D frees the fixtures with the body; the shapes must not touch them again.
  for (Shape* s : shapes_)
    if (s->fixtureBody_ == body) {
      s->fixture_ = nullptr;
      s->fixtureBody_ = nullptr;
      s->owner_ = nullptr;
    }
  world_->DestroyBody(body);
}

void PhysicsSystem::AddBody(Body* b) {
  const Body::Settings& s = b->settings_;
  b2Body* body = NewBody(*b->node(), s.kinematic);
  body->SetLinearVelocity({s.velocity.x, s.velocity.y});
  body->SetAngularVelocity(s.angularVelocity * kDegToRad);
  body->SetGravityScale(s.gravityScale);
  body->SetFixedRotation(s.freezeRotation);
  body->SetBullet(s.bullet);
  body->SetEnabled(b->isActiveAndEnabled());
  body->GetUserData().pointer = reinterpret_cast<uintptr_t>(b);
  b->system_ = this;
  b->body_ = body;
  b->snap_ = true;
  b->written_ = false;
  bodies_.push_back(b);
  dirty_ = true;
}

void PhysicsSystem::RemoveBody(Body* b) {
  std::erase(bodies_, b);
  // SyncShapes calls ApplyMass through these raw pointers, so a removed body must not stay queued.
  std::erase(massDirty_, b);
  DestroyBody(b->body_);
  b->body_ = nullptr;
  b->system_ = nullptr;
  // Shapes below it now need bodies of their own (or of a body further up).
  dirty_ = true;
}

void PhysicsSystem::AddShape(Shape* s) {
  s->system_ = this;
  shapes_.push_back(s);
  dirty_ = true;
}

void PhysicsSystem::RemoveShape(Shape* s) {
  // Not a rebuild: the shape is leaving, so its contacts are not remembered.
  DropFixture(*s, false);
  s->fixtureBody_ = nullptr;
  s->owner_ = nullptr;
  s->system_ = nullptr;
  std::erase(shapes_, s);
  std::erase_if(stillTouching_, [s](const Begin& p) { return p.a == s || p.b == s; });
  dirty_ = true;
}

// --- shapes ---

void PhysicsSystem::DropFixture(Shape& s, bool rebuilding) {
  if (!s.fixture_) return;
  // A fixture replaced on the same body loses its contacts, and Box2D reports them as new in the
  // next step. The pairs touching now are noted so that OnBegin can swallow those repeats. This
  // has to happen before DestroyFixture, which frees the contacts being walked.
  if (rebuilding) {
    for (b2ContactEdge* ce = s.fixtureBody_->GetContactList(); ce; ce = ce->next) {
      b2Contact* c = ce->contact;
      if (!c->IsTouching()) continue;
      if (c->GetFixtureA() == s.fixture_ || c->GetFixtureB() == s.fixture_)
        stillTouching_.push_back({ShapeOf(c->GetFixtureA()), ShapeOf(c->GetFixtureB())});
    }
  }
  s.fixtureBody_->DestroyFixture(s.fixture_);
  s.fixture_ = nullptr;
  // owner_ is still the old owner here, the body that just lost this shape's mass.
  if (s.owner_) massDirty_.push_back(s.owner_);
}

// Finds the body the shape belongs on and rebuilds the fixture only if the body, the owner or a
// key value changed since the last build. An inactive shape has no target and loses its fixture.
void PhysicsSystem::SyncShape(Shape& s) {
  Node* n = s.node();
  b2Body* target = nullptr;
  Body* owner = nullptr;
  Node* bodyNode = nullptr;
  if (s.isActiveAndEnabled()) {
    // The search starts at the shape's own node, so the nearest body wins.
    for (Node* p = n; p && !owner; p = p->parent())
      if (Body* b = p->Get<Body>(); b && b->system_ == this) owner = b;
    if (owner) {
      target = owner->body_;
      bodyNode = owner->node();
    } else {
      // Keyed by node, so several bodiless shapes on one node share a body.
      OwnBody& own = ownBodies_[n->id()];
      if (!own.body) {
        own.node = n;
        own.body = NewBody(*n, true);
        own.snap = true;
      }
      // Saves the body from the sweep at the end of SyncShapes.
      own.used = true;
      target = own.body;
      bodyNode = n;
    }
  }

  Shape::Key key{};
  Matrix2D toBody;
  if (target) {
    // Body frames carry no scale, so the node's scale ends up in the shape's transform. With the
    // body at (2, 0) and an unrotated shape node at (5, 0) scaled by 2, this is an offset of (3,
    // 0) and a scale of 2. Moving both together changes nothing here and causes no rebuild.
    toBody = BodyFrame(*bodyNode).Inverse() * n->WorldMatrix();
    Shape::Geometry g = s.geometry();
    size_t k = 0;
    // Every value the fixture is built from goes into the key; one left out could change without a
    // rebuild. Key needs room for the geometry, four settings and six matrix values.
    for (float v : g) key[k++] = v;
    key[k++] = s.isTrigger ? 1.0f : 0.0f;
    key[k++] = s.density;
    key[k++] = s.friction;
    key[k++] = s.restitution;
    for (float v : {toBody.a, toBody.b, toBody.c, toBody.d, toBody.tx, toBody.ty}) key[k++] = v;
  }
  // With no target the key does not matter: a shape that is already off stays as it is.
  if (target == s.fixtureBody_ && owner == s.owner_ && (!target || SameKey(key, s.key_))) return;

  // Runs before the fields below are overwritten, since it needs the old body and owner. Contacts
  // are remembered only when the shape stays on its body; on another body, touching counts as a
  // new contact.
  DropFixture(s, target && target == s.fixtureBody_);
  s.fixtureBody_ = target;
  s.owner_ = owner;
  s.key_ = key;
  if (!target) return;
  b2FixtureDef def;
  def.density = s.density;
  def.friction = s.friction;
  def.restitution = s.restitution;
  def.isSensor = s.isTrigger;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&s);
  s.fixture_ = s.Build(*target, toBody, def);
  ++fixtureBuilds_;
  // A sleeping neighbour would not notice a shape that appears inside it.
  target->SetAwake(true);
  // DropFixture queued the body that lost the shape; this queues the one that gained it.
  if (owner) massDirty_.push_back(owner);
}

void PhysicsSystem::SyncShapes() {
  // Mark and sweep: shapes still needing a node's own body mark it again, and unmarked bodies are
  // destroyed below, after their shapes have let go.
  for (auto& [id, own] : ownBodies_) own.used = false;
  for (size_t i = 0; i < shapes_.size(); ++i) SyncShape(*shapes_[i]);
  for (auto it = ownBodies_.begin(); it != ownBodies_.end();) {
    if (it->second.used) {
      ++it;
      continue;
    }
    DestroyBody(it->second.body);
    it = ownBodies_.erase(it);
  }
  // Three shapes rebuilt on one body queue it six times, yet its mass is worked out once, after
  // all its fixtures are in place.
  std::sort(massDirty_.begin(), massDirty_.end());
  massDirty_.erase(std::unique(massDirty_.begin(), massDirty_.end()), massDirty_.end());
  for (Body* b : massDirty_) b->ApplyMass();
  massDirty_.clear();
  dirty_ = false;
}

// --- the step ---

void PhysicsSystem::Follow(b2Body& body, const Node& node, float dt, bool snap) {
  Vec3 p = node.position();
  b2Vec2 target(p.x, p.y);
  float angle = node.rotation() * kDegToRad;
  if (snap) {
    body.SetTransform(target, angle);
    body.SetLinearVelocity({0, 0});
    body.SetAngularVelocity(0);
    return;
  }
  // Used when the object moved normally since the last step; a longer jump than the teleport
  // distance, or a step without time, places the body directly instead of sweeping it through
  // everything between.
  b2Vec2 d = target - body.GetPosition();
  float da = WrapPi(angle - body.GetAngle());
  if (dt <= 0 || d.Length() > settings_.teleportDistance) {
    // Adding the wrapped difference keeps the full turns the body has already made.
    body.SetTransform(target, body.GetAngle() + da);
    body.SetLinearVelocity({0, 0});
    body.SetAngularVelocity(0);
    return;
  }
  // Arrive at the object's pose at the end of the step: contacts on the way are swept.
  float inv = 1.0f / dt;
  // An object 0.1 to the right with dt = 0.02 gives a speed of 5. The sub-steps add up to dt, so
  // the speed is worked out from the whole step.
  body.SetLinearVelocity(inv * d);
  body.SetAngularVelocity(da * inv);
}

void PhysicsSystem::SyncPoses(float dt) {
  for (Body* b : bodies_) {
    b2Body* body = b->body_;
    // A disabled body keeps its snap_ flag for the step after it is enabled again.
    if (!body->IsEnabled()) continue;
    Node& n = *b->node();
    // Dynamic bodies compare the local pose, exactly, with the one WriteBack stored. A moving
    // parent leaves the local pose alone, so it does not count as code placing the object.
    if (b->settings_.kinematic) {
      Follow(*body, n, dt, b->snap_);
    } else if (b->snap_ || !b->written_ || n.localPosition().xy() != b->writtenLocalPos_ ||
               n.localRotation() != b->writtenLocalRot_) {
      // Code placed the object: the body jumps there and keeps its velocity.
      Vec3 p = n.position();
      body->SetTransform({p.x, p.y}, n.rotation() * kDegToRad);
      body->SetAwake(true);
    }
    b->snap_ = false;
  }
  for (auto& [id, own] : ownBodies_) {
    if (const Node* n = own.node.get()) Follow(*own.body, *n, dt, own.snap);
    own.snap = false;
  }
}

void PhysicsSystem::WriteBack() {
  for (Body* b : bodies_) {
    b2Body* body = b->body_;
    if (b->settings_.kinematic || !body->IsEnabled()) continue;
    Node& n = *b->node();
    b2Vec2 p = body->GetPosition();
    // The simulation is flat, so the object keeps its own z.
    n.SetPosition({p.x, p.y, n.position().z});
    n.SetRotation(body->GetAngle() * kRadToDeg);
    // Read back from the node rather than computed, because the conversion through the parent may
    // round and SyncPoses compares exactly.
    b->writtenLocalPos_ = n.localPosition().xy();
    b->writtenLocalRot_ = n.localRotation();
    b->written_ = true;
  }
}

void PhysicsSystem::OnBegin(b2Contact* contact) {
  Shape* a = ShapeOf(contact->GetFixtureA());
  Shape* b = ShapeOf(contact->GetFixtureB());
  if (!a || !b) return;
  // Box2D may list the two fixtures in either order.
  auto same = [a, b](const Begin& p) { return (p.a == a && p.b == b) || (p.a == b && p.b == a); };
  if (auto it = std::find_if(stillTouching_.begin(), stillTouching_.end(), same);
      it != stillTouching_.end()) {
    // Each remembered pair swallows one begin; another one in the same step is reported.
    stillTouching_.erase(it);
    return;
  }
  begins_.push_back({a, b});
}

void PhysicsSystem::Deliver() {
  // Gathered first, delivered after: game code reshapes bodies and destroys objects in the
  // callbacks, and may end the contacts still waiting their turn.
  std::vector<Delivery> out;
  // Several shapes of one object touching the same other object give one call, not one per shape
  // pair. Trigger and collision calls are counted apart.
  std::vector<std::tuple<unsigned long long, unsigned long long, bool>> seen;
  auto add = [&](Node* self, Node* other, bool trigger) {
    auto k = std::make_tuple(self->id(), other->id(), trigger);
    if (std::find(seen.begin(), seen.end(), k) != seen.end()) return;
    seen.push_back(k);
    out.push_back({self, other, trigger});
  };
  // Both the object carrying the shape and, for a shape on a child, the body's object hear.
  auto side = [&](Shape* self, Shape* other, bool trigger) {
    // For a blade shape on a child of a knife's body that meets a floor, the blade and the knife
    // each hear of the floor, while the floor hears of the blade.
    add(self->node(), other->node(), trigger);
    if (self->owner_ && self->owner_->node() != self->node())
      add(self->owner_->node(), other->node(), trigger);
  };
  for (const Begin& c : begins_) {
    bool trigger = c.a->isTrigger || c.b->isTrigger;
    // The trigger's object hears first.
    bool aFirst = !trigger || c.a->isTrigger;
    Shape* first = aFirst ? c.a : c.b;
    Shape* second = aFirst ? c.b : c.a;
    side(first, second, trigger);
    side(second, first, trigger);
  }
  begins_.clear();
  for (const Delivery& d : out) {
    Node* self = d.self.get();
    Node* other = d.other.get();
    // An earlier callback in this loop may have destroyed either object.
    if (!self || !other) continue;
    if (d.trigger)
      engine_.DeliverTrigger(self, other);
    else
      engine_.DeliverCollision(self, other);
  }
}

void PhysicsSystem::FixedStep(float dt) {
  if (stepping_) return;
  stepping_ = true;
  // Shapes go before poses: this may create bodies that SyncPoses then has to place.
  SyncShapes();
  SyncPoses(dt);
  // A setting of 0 or less still gives one step. With dt = 0.02 and 4 sub-steps, h is 0.005.
  int n = std::max(1, settings_.subSteps);
  float h = dt / static_cast<float>(n);
  for (int i = 0; i < n; ++i)
    world_->Step(h, settings_.velocityIterations, settings_.positionIterations);
  // Pairs that did not begin again during the step have parted; forgetting them lets their next
  // touch be reported.
  stillTouching_.clear();
  WriteBack();
  stepping_ = false;
  Deliver();
}

// Queued pairs point at shapes of the scene that is going away, so they are dropped undelivered.
void PhysicsSystem::SceneUnloading() {
  begins_.clear();
  stillTouching_.clear();
}

}  // namespace eng
