// Physics: contact delivery, kinematic following, pose write-back, shapes switched on and off,
// run-time body changes, fast knives against a turning wheel, objects destroyed mid-contact.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/Body.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Shapes.h"
#include "platform/tween/Tween.h"

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Writes "self<-other" for collisions and "self~other" for triggers.
class Recorder : public Cloneable<Recorder, Behaviour> {
 public:
  std::vector<std::string>* log = nullptr;
  // Optional reaction to a hit, run inside the contact callback; the tests use it to stick,
  // destroy or measure at that very moment.
  std::function<void(Recorder&, Node&)> onHit;
  explicit Recorder(std::vector<std::string>* l = nullptr) : log(l) {}
  void OnCollisionBegin(Node& other) override { Note(node()->name() + "<-" + other.name(), other); }
  void OnTriggerEnter(Node& other) override { Note(node()->name() + "~" + other.name(), other); }

 private:
  void Note(const std::string& e, Node& other) {
    EXPECT_TRUE(node()->alive() && other.alive()) << e << " reached a destroyed object";
    if (log) log->push_back(e);
    // Must stay the last step: the handler may destroy this recorder's own node, after which no
    // member may be touched.
    if (onHit) onHit(*this, other);
  }
};

// Difference by the shorter way round, from -180 to 180, so angles a full turn apart count as
// equal: 350 against 10 gives -20, not 340.
float AngleDiffDeg(float a, float b) { return std::remainder(a - b, 360.0f); }

class PhysicsTest : public ::testing::Test {
 public:  // the case tables' builders use the helpers too
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(kDt);
  }
  // An object with a recorder, placed in world units (or locally under a parent).
  Node* Obj(const std::string& name, Vec2 pos, Node* parent = nullptr) {
    Node* n = engine.CreateNode(name, parent);
    if (parent)
      n->SetLocalPosition({pos.x, pos.y, 0});
    else
      n->SetPosition({pos.x, pos.y, 0});
    n->Add<Recorder>(&events);
    return n;
  }
  Body* Dynamic(Node* n, Vec2 velocity, float gravityScale = 0) {
    auto* b = n->Add<Body>();
    b->SetGravityScale(gravityScale);
    b->SetVelocity(velocity);
    return b;
  }
  Body* Kinematic(Node* n) {
    auto* b = n->Add<Body>();
    b->SetKinematic(true);
    return b;
  }
  // A thrown knife: a fast, thin bullet.
  Node* Knife(const std::string& name, Vec2 pos, Vec2 velocity) {
    Node* n = Obj(name, pos);
    // At 30 units a second a knife covers 0.5 units in a frame, more than twice the 0.2 width of
    // another knife. The bullet flag extends Box2D's continuous collision to other dynamic bodies
    // as well.
    Dynamic(n, velocity)->SetBullet(true);
    n->Add<BoxShape>(Vec2{0.2f, 1});
    return n;
  }
  std::vector<std::string> Sorted() const {
    auto e = events;
    std::sort(e.begin(), e.end());
    return e;
  }
  void DestroyAll() {
    // Destroy takes effect at the end of a frame, hence the Step; events are cleared after it
    // because that last step may still record. This leaves an empty world to the next case of a
    // table.
    std::vector<Node*> roots = engine.Roots();
    for (Node* r : roots) engine.Destroy(r);
    Step();
    events.clear();
  }

  Engine engine;
  // Declared after engine, so it is destroyed first, while the engine it was installed into still
  // exists.
  std::unique_ptr<PhysicsSystem> physics = PhysicsSystem::Install(engine);
  std::vector<std::string> events;
};

// --- contacts ---

TEST_F(PhysicsTest, CollisionBeginReachesBothObjectsOnceWithTheStruckShapesObject) {
  struct Case {
    const char* name;
    std::function<void(PhysicsTest&)> build;
    // Enough frames to meet and then go on touching, so a second report of the same contact would
    // show. The ball, for example, drops 0.65 units in about 22 frames and is watched for 90.
    int frames;
    std::vector<std::string> expected;  // sorted
  };
  const Case cases[] = {
      {"falls onto a shape with no body",
       [](PhysicsTest& t) {
         Node* ball = t.Obj("ball", {0, 1});
         t.Dynamic(ball, {}, 1);
         ball->Add<CircleShape>(0.25f);
         t.Obj("floor", {0, 0})->Add<BoxShape>(Vec2{4, 0.2f});
       },
       90,
       {"ball<-floor", "floor<-ball"}},
      {"knife into a kinematic body",
       [](PhysicsTest& t) {
         t.Knife("knife", {0, -2}, {0, 30});
         Node* block = t.Obj("block", {0, 1});
         t.Kinematic(block);
         block->Add<BoxShape>(Vec2{1, 1});
       },
       40,
       {"block<-knife", "knife<-block"}},
      {"struck shape on a child of the body",
       [](PhysicsTest& t) {
         t.Knife("knife", {0, -2}, {0, 30});
         Node* wheel = t.Obj("wheel", {0, 2});
         t.Kinematic(wheel);
         // The shape sits on rim but the body on wheel: the knife is told of rim, and both rim and
         // wheel are told of the knife, which makes three entries.
         t.Obj("rim", {0, 0}, wheel)->Add<CircleShape>(1.4f);
       },
       40,
       {"knife<-rim", "rim<-knife", "wheel<-knife"}},
      {"two dynamic bodies",
       [](PhysicsTest& t) {
         Node* a = t.Obj("a", {-2, 0});
         t.Dynamic(a, {10, 0});
         a->Add<CircleShape>(0.25f);
         Node* b = t.Obj("b", {2, 0});
         t.Dynamic(b, {-10, 0});
         b->Add<CircleShape>(0.25f);
       },
       40,
       {"a<-b", "b<-a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.build(*this);
    Step(c.frames);
    EXPECT_EQ(Sorted(), c.expected);
    DestroyAll();
  }
}

TEST_F(PhysicsTest, TriggerEntryReachesBothObjectsOnceAndDoesNotStopTheBody) {
  struct Case {
    const char* name;
    std::function<Node*(PhysicsTest&)> build;  // returns the moving object
    std::vector<std::string> expected;         // in order: the trigger's object first
  };
  const Case cases[] = {
      {"apple on a turning wheel, entered by a knife",
       [](PhysicsTest& t) {
         Node* knife = t.Knife("knife", {0, -3}, {0, 30});
         Node* wheel = t.engine.CreateNode("wheel");
         wheel->SetPosition({0, 2, 0});
         // Timed so the apple swings under the knife as it arrives.
         wheel->SetRotation(-45);
         // From -45 to 134 degrees in 0.4475 s is 400 degrees a second, so the apple hangs
         // straight down after 45 / 400 = 0.1125 s, at height 2 - 1.6 = 0.4. The knife's centre,
         // from -3 at 30 units a second, gets there after 3.4 / 30 = 0.113 s.
         t.engine.tweens().RotateZ(wheel, 134, 0.4475f).SetEase(Ease::Linear);
         auto* apple = t.Obj("apple", {0, -1.6f}, wheel)->Add<CircleShape>(0.25f);
         apple->isTrigger = true;
         return knife;
       },
       {"apple~knife", "knife~apple"}},
      {"knife as the trigger, through a still body",
       [](PhysicsTest& t) {
         Node* knife = t.Knife("knife", {0, -3}, {0, 30});
         knife->Get<BoxShape>()->isTrigger = true;
         Node* block = t.Obj("block", {0, 0});
         t.Kinematic(block);
         block->Add<BoxShape>(Vec2{1, 0.5f});
         return knife;
       },
       {"knife~block", "block~knife"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* mover = c.build(*this);
    Step(20);
    EXPECT_EQ(events, c.expected);
    // Unchanged speed and a place beyond the target show that nothing pushed back: 20 frames at 30
    // units a second lead from -3 to about 7.
    EXPECT_NEAR(mover->Get<Body>()->velocity().y, 30, 1e-3);
    EXPECT_GT(mover->position().y, 2) << "went on through";
    DestroyAll();
  }
}

// --- following and writing back ---

TEST_F(PhysicsTest, KinematicBodiesFollowTheirObjectsUnderATurningParent) {
  struct Case {
    const char* name;
    bool explicitBody;
  };
  for (Case c : {Case{"kinematic body", true}, Case{"shape with no body", false}}) {
    SCOPED_TRACE(c.name);
    Node* wheel = engine.CreateNode("wheel");
    wheel->SetPosition({0, 2, 0});
    Node* knife = Obj("stuck", {0, -1.9f}, wheel);
    if (c.explicitBody) Kinematic(knife);
    auto* box = knife->Add<BoxShape>(Vec2{0.2f, 1});
    // The first step only places the body. From the second on it is swept from pose to pose, and
    // that is what the velocity checks below need.
    Step();
    for (int i = 1; i <= 30; ++i) {
      Vec3 was = knife->position();
      wheel->SetLocalRotation(wheel->localRotation() + 400 * kDt);
      wheel->SetLocalPosition(wheel->localPosition() + Vec3{0.01f, 0, 0});
      Step();
      const b2Body* body = box->box2dFixture()->GetBody();
      Vec3 p = knife->position();
      ASSERT_NEAR(body->GetPosition().x, p.x, 1e-4) << "frame " << i;
      ASSERT_NEAR(body->GetPosition().y, p.y, 1e-4) << "frame " << i;
      ASSERT_NEAR(AngleDiffDeg(body->GetAngle() * kRadToDeg, knife->rotation()), 0, 1e-2);
      // It got there by moving, not by jumping: fast neighbours see it sweep.
      Vec3 v = (p - was) * (1 / kDt);
      // The expected velocity is the straight line between the two poses divided by the step, not
      // the tangent of the turn, so that the body ends on its object. At 400 degrees a second the
      // wheel turns 6.67 degrees a frame.
      ASSERT_NEAR(body->GetLinearVelocity().x, v.x, 1e-2);
      ASSERT_NEAR(body->GetLinearVelocity().y, v.y, 1e-2);
      ASSERT_NEAR(body->GetAngularVelocity() * kRadToDeg, 400, 0.5);
    }
    if (c.explicitBody) {
      EXPECT_EQ(box->attachedBody(), knife->Get<Body>());
      EXPECT_NEAR(knife->Get<Body>()->angularVelocity(), 400, 0.5);
    }
    DestroyAll();
  }
}

TEST_F(PhysicsTest, DynamicBodyWritesItsWorldPoseBackToItsObject) {
  struct Case {
    const char* name;
    bool underParent;
    float gravityScale;
  };
  const Case cases[] = {
      {"root object", false, 0},
      {"under a moved, turned and scaled parent", true, 0},
      {"falling at gravity scale 2.5", false, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* parent = nullptr;
    if (c.underParent) {
      parent = engine.CreateNode("parent");
      parent->SetPosition({1, 1, 0});
      parent->SetRotation(30);
      parent->SetLocalScale(2);
    }
    Node* n = engine.CreateNode("thing", parent);
    // A world pose, set with the parent already in place, so the same numbers hold in the three
    // cases whatever the parent's turn and scale.
    n->SetPosition({0.5f, -1, 3});
    n->SetRotation(10);
    auto* body = Dynamic(n, {2, 1}, c.gravityScale);
    body->SetAngularVelocity(90);
    n->Add<BoxShape>(Vec2{0.5f, 0.5f});
    Step(30);
    // With gravity scale 2.5, g is 24.525 and the parabola drops 3.07 in half a second. Stepwise
    // integration adds g * kDt * t / 2, about 0.10, and the height tolerance is 0.124. Without
    // gravity that tolerance shrinks to 1e-3.
    const float t = 30 * kDt, g = 9.81f * c.gravityScale;
    EXPECT_NEAR(n->position().x, 0.5f + 2 * t, 1e-3);
    // Box2D's semi-implicit integration falls a little further than the exact parabola.
    EXPECT_NEAR(n->position().y, -1 + t - 0.5f * g * t * t, 0.02f * g * t * t + 1e-3);
    EXPECT_NEAR(n->position().z, 3, 1e-5) << "depth is the scene's, not the simulation's";
    EXPECT_NEAR(n->rotation(), 10 + 90 * t, 1e-2);
    EXPECT_NEAR(body->velocity().y, 1 - g * t, 1e-3);
    b2Vec2 bp = body->box2dBody()->GetPosition();
    EXPECT_NEAR(bp.x, n->position().x, 1e-5);
    EXPECT_NEAR(bp.y, n->position().y, 1e-5);

    // Code moves the object: the body jumps there and keeps its motion.
    n->SetPosition({-3, 4, 3});
    Vec2 v = body->velocity();
    Step();
    EXPECT_NEAR(n->position().x, -3 + v.x * kDt, 1e-3);
    EXPECT_NEAR(n->position().y, 4 + v.y * kDt, 0.01f);
    EXPECT_NEAR(body->velocity().x, v.x, 1e-4);
    DestroyAll();
  }
}

// --- shapes ---

TEST_F(PhysicsTest, ShapesTakeTheirObjectsScaleOffsetAndPlaceOnTheBody) {
  // Corners of a box fixture in world units, against the object's own transform.
  auto expectBoxAt = [](const BoxShape& box) {
    const b2Fixture* f = box.box2dFixture();
    ASSERT_NE(f, nullptr);
    auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
    ASSERT_EQ(poly->m_count, 4);
    Vec2 h = box.size * 0.5f;
    // Looks for the nearest vertex instead of comparing by index, since Box2D may store the
    // corners in another order.
    for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}}) {
      Vec2 want = box.node()->TransformPoint(box.offset + corner);
      float best = 1e9f;
      for (int i = 0; i < poly->m_count; ++i) {
        b2Vec2 w = b2Mul(f->GetBody()->GetTransform(), poly->m_vertices[i]);
        best = std::min(best, (Vec2{w.x, w.y} - want).Length());
      }
      EXPECT_LT(best, 1e-4) << "corner " << want.x << "," << want.y;
    }
  };
  Node* root = engine.CreateNode("root");
  root->SetPosition({1, 2, 0});
  root->SetRotation(20);
  // Unequal axes with a turned child below make a skewed shape, which is why the boxes are checked
  // corner by corner and not by size and angle.
  root->SetLocalScale(Vec3{2, 1.5f, 1});
  auto* body = Dynamic(root, {});
  auto* own = root->Add<BoxShape>(Vec2{1, 0.2f}, Vec2{0.3f, 0});
  Node* child = engine.CreateNode("child", root);
  child->SetLocalPosition({0.5f, 0.25f, 0});
  child->SetLocalRotation(30);
  child->SetLocalScale(0.5f);
  auto* part = child->Add<BoxShape>(Vec2{0.4f, 0.4f});
  auto* ring = child->Add<CircleShape>(0.5f, Vec2{0.2f, 0});
  Step();
  expectBoxAt(*own);
  expectBoxAt(*part);
  EXPECT_EQ(part->attachedBody(), body) << "a shape on a child belongs to the body above";
  EXPECT_EQ(part->box2dFixture()->GetBody(), body->box2dBody());
  auto* circle = static_cast<const b2CircleShape*>(ring->box2dFixture()->GetShape());
  b2Vec2 c = b2Mul(body->box2dBody()->GetTransform(), circle->m_p);
  Vec2 want = child->TransformPoint({0.2f, 0});
  EXPECT_NEAR(c.x, want.x, 1e-4);
  EXPECT_NEAR(c.y, want.y, 1e-4);
  Matrix2D m = child->WorldMatrix();
  // A Box2D circle cannot become an ellipse, so the longer axis decides. Here the child's x axis
  // is 0.5 * (2 cos 30, 1.5 sin 30), 0.944 long, its y axis 0.820, and the radius is 0.472.
  float longer = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  EXPECT_NEAR(circle->m_radius, 0.5f * longer, 1e-5) << "covers the longer scaled axis";
  DestroyAll();
}

TEST_F(PhysicsTest, ScaleTweensRebuildShapesAndTurningDoesNot) {
  Node* wheel = engine.CreateNode("wheel");
  wheel->SetPosition({0, 2, 0});
  wheel->SetLocalScale(0.2f);
  auto* rim = wheel->Add<CircleShape>(1.4f);
  Node* knife = engine.CreateNode("stuck", wheel);
  knife->SetLocalPosition({0, -1.8f, 0});
  Kinematic(knife);
  knife->Add<BoxShape>(Vec2{0.2f, 1});
  engine.tweens().LocalScale(wheel, Vec3::One(), 0.25f);
  // The tween ends after 15 frames; 20 leave it settled at full scale, so the radius has grown
  // from 0.28 to 1.4 and no late rebuild disturbs the count taken next.
  Step(20);
  auto* circle = static_cast<const b2CircleShape*>(rim->box2dFixture()->GetShape());
  EXPECT_NEAR(circle->m_radius, 1.4f, 1e-5);
  EXPECT_FLOAT_EQ(rim->radius, 1.4f) << "the game reads the local radius";
  // Turning alone changes nothing in the shapes: nothing is rebuilt.
  auto builds = physics->fixtureBuilds();
  for (int i = 0; i < 60; ++i) {
    wheel->SetLocalRotation(wheel->localRotation() + 400 * kDt);
    Step();
  }
  EXPECT_EQ(physics->fixtureBuilds(), builds);
  rim->radius = 1.2f;  // fields are read again at the next step
  Step();
  // Fetched again because a rebuild may replace the fixture, which would leave the earlier pointer
  // dangling.
  circle = static_cast<const b2CircleShape*>(rim->box2dFixture()->GetShape());
  EXPECT_NEAR(circle->m_radius, 1.2f, 1e-5);
}

TEST_F(PhysicsTest, ReshapingATouchingShapeIsNoNewContact) {
  struct Case {
    const char* name;
    bool trigger;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"solid", false, {"ball<-floor", "floor<-ball"}},
      {"trigger", true, {"ball~floor", "floor~ball"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* ball = Obj("ball", {0, 0.2f});
    Dynamic(ball, {}, 1);
    ball->Add<CircleShape>(0.25f);
    Node* floor = Obj("floor", {0, 0});
    auto* box = floor->Add<BoxShape>(Vec2{4, 0.2f});
    box->isTrigger = c.trigger;
    // Without gravity the ball stays inside the trigger; otherwise it would fall through and
    // leave.
    if (c.trigger) ball->Get<Body>()->SetGravityScale(0);
    Step(30);
    ASSERT_EQ(Sorted(), c.expected);
    events.clear();
    auto builds = physics->fixtureBuilds();
    engine.tweens().LocalScale(floor, {1.5f, 1, 1}, 0.25f);
    Step(30);
    box->size.x = 5;
    Step(5);
    // The 0.25 s tween changes the scale on about 15 frames and the new width adds another change,
    // so more than 10 rebuilds must show. Otherwise the empty log would prove nothing about
    // rebuilding.
    EXPECT_GT(physics->fixtureBuilds(), builds + 10) << "rebuilt as it grew";
    EXPECT_TRUE(events.empty()) << events.front();
    DestroyAll();
  }
}

TEST_F(PhysicsTest, ShapesOutOfTheWorldNeitherCollideNorTrigger) {
  struct Case {
    const char* name;
    bool trigger;
    std::function<void(Node* floor)> takeOut;
  };
  const Case cases[] = {
      {"shape disabled", false, [](Node* f) { f->Get<BoxShape>()->SetEnabled(false); }},
      {"object deactivated", false, [](Node* f) { f->SetActive(false); }},
      {"parent deactivated", false, [](Node* f) { f->parent()->SetActive(false); }},
      {"trigger disabled", true, [](Node* f) { f->Get<BoxShape>()->SetEnabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* ball = Obj("ball", {0, 1});
    Dynamic(ball, {}, 1);
    ball->Add<CircleShape>(0.25f);
    Node* holder = engine.CreateNode("holder");
    Node* floor = Obj("floor", {0, 0}, holder);
    floor->Add<BoxShape>(Vec2{4, 0.2f})->isTrigger = c.trigger;
    c.takeOut(floor);
    Step(40);
    EXPECT_TRUE(events.empty()) << events.front();
    // 40 frames of free fall are about 2.2 units, from 1 down to roughly -1.2, well below the
    // floor.
    EXPECT_LT(ball->position().y, -0.5f) << "fell through";
    DestroyAll();
  }
}

TEST_F(PhysicsTest, ShapeSwitchedOnWhileOverlappingReportsAtTheNextStep) {
  auto enable = [](Node* f, bool on) { f->Get<BoxShape>()->SetEnabled(on); };
  auto activate = [](Node* f, bool on) { f->SetActive(on); };
  struct Case {
    const char* name;
    bool trigger;
    bool floorBody;  // a kinematic body that stays (and sleeps) while the shape is off
    std::function<void(Node* floor, bool on)> set;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"solid shape enabled", false, false, enable, {"ball<-floor", "floor<-ball"}},
      {"solid shape enabled on a sleeping body",
       false,
       true,
       enable,
       {"ball<-floor", "floor<-ball"}},
      {"trigger enabled on a sleeping body", true, true, enable, {"ball~floor", "floor~ball"}},
      {"object activated", false, false, activate, {"ball<-floor", "floor<-ball"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* ball = Obj("ball", {0, 0.1f});
    Dynamic(ball, {});
    ball->Add<CircleShape>(0.25f);
    Node* floor = Obj("floor", {0, 0});
    if (c.floorBody) Kinematic(floor);
    floor->Add<BoxShape>(Vec2{4, 0.2f})->isTrigger = c.trigger;
    c.set(floor, false);
    Step(120);  // long enough for everything to fall asleep
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ball->Get<Body>()->box2dBody()->IsAwake());
    // Box2D does not update a contact while both bodies sleep, so switching the shape on has to
    // wake one of them for the report to come within a single step.
    c.set(floor, true);
    Step();
    EXPECT_EQ(Sorted(), c.expected);
    DestroyAll();
  }
}

// --- bodies changed at run time ---

// Sticks into whatever it hits, like a knife into the wheel.
void StickOnHit(Node* knife) {
  knife->Get<Recorder>()->onHit = [](Recorder& r, Node& other) {
    auto* body = r.node()->Get<Body>();
    // Kinematic first, so that the solver no longer pushes the knife; then the velocity is
    // cleared, since a kinematic body would go on drifting with it. Once parented, the knife is
    // carried along by the wheel.
    body->SetKinematic(true);
    body->SetVelocity({});
    r.node()->SetParent(&other);
  };
}

TEST_F(PhysicsTest, KnifeSticksAsKinematicTurnsWithTheWheelAndFallsWhenLetGo) {
  Node* wheel = Obj("wheel", {0, 2});
  wheel->Add<CircleShape>(1.4f);
  Node* knife = Knife("knife", {0, -2}, {0, 30});
  StickOnHit(knife);
  auto* body = knife->Get<Body>();
  // The tip has 2.1 units to go from -1.5 to the rim at 0.6, about 5 frames at 30 units a second;
  // the loop stops after the frame in which the knife is parented.
  for (int i = 0; i < 20 && knife->parent() != wheel; ++i) {
    wheel->SetLocalRotation(wheel->localRotation() + 200 * kDt);
    Step();
  }
  ASSERT_EQ(knife->parent(), wheel);
  EXPECT_TRUE(body->isKinematic());
  Vec3 local = knife->localPosition();
  float localRot = knife->localRotation();
  for (int i = 0; i < 60; ++i) {
    wheel->SetLocalRotation(wheel->localRotation() + 200 * kDt);
    Step();
    // An unchanged local pose means that physics writes nothing back into a kinematic knife, while
    // the body checked below is still carried along in world units.
    ASSERT_NEAR((knife->localPosition() - local).xy().Length(), 0, 1e-5) << "rigid with the wheel";
    ASSERT_NEAR(knife->localRotation(), localRot, 1e-4);
    b2Vec2 bp = body->box2dBody()->GetPosition();
    ASSERT_NEAR(bp.x, knife->position().x, 1e-4);
    ASSERT_NEAR(bp.y, knife->position().y, 1e-4);
  }
  EXPECT_EQ(Sorted(), (std::vector<std::string>{"knife<-wheel", "wheel<-knife"}))
      << "a stuck knife does not keep hitting its wheel";

  // The burst: the knife goes dynamic where it is, with gravity, spin and a kick.
  wheel->Get<CircleShape>()->SetEnabled(false);
  // The rim's shape is switched off before this line because the knife is still at the rim and,
  // once dynamic, would collide with it.
  body->SetKinematic(false);
  body->SetGravityScale(2.5f);
  body->SetAngularVelocity(720);
  Vec2 before = body->velocity();
  body->AddImpulse({0.2f, 0.4f});
  // The velocity before is subtracted so that only the impulse counts: for a mass of 0.2, the
  // box's area at density 1, (0.2, 0.4) adds (1, 2).
  Vec2 kick = body->velocity() - before;
  EXPECT_NEAR(kick.x, 0.2f / body->mass(), 1e-4);
  EXPECT_NEAR(kick.y, 0.4f / body->mass(), 1e-4);
  Vec3 start = knife->position();
  Step(30);
  EXPECT_LT(knife->position().y, start.y - 1) << "falls while still a child of the wheel";
  b2Vec2 bp = body->box2dBody()->GetPosition();
  EXPECT_NEAR(bp.x, knife->position().x, 1e-4);
  EXPECT_NEAR(bp.y, knife->position().y, 1e-4);
  EXPECT_NEAR(AngleDiffDeg(body->box2dBody()->GetAngle() * kRadToDeg, knife->rotation()), 0, 1e-2);
  EXPECT_NEAR(body->angularVelocity(), 720, 1e-2);
}

TEST_F(PhysicsTest, MassComesFromTheShapesUnlessSet) {
  struct Case {
    const char* name;
    float scale;
    float setMass;
    float expected;
  };
  const Case cases[] = {
      {"density times area", 1, 0, 0.2f},
      {"scaled object", 2, 0, 0.8f},
      {"mass set", 1, 2, 2},
      {"mass set then cleared", 1, -1, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* n = engine.CreateNode("knife");
    n->SetLocalScale(c.scale);
    auto* body = Dynamic(n, {});
    n->Add<BoxShape>(Vec2{0.2f, 1});
    // setMass is also a code: 0 leaves the mass alone, a negative value first sets 5 and then
    // clears it, which must bring back the mass from the shape. Doubling the scale quadruples the
    // area, 0.2 to 0.8.
    if (c.setMass < 0) body->SetMass(5);
    if (c.setMass != 0) body->SetMass(c.setMass);
    // Read before any step, so the mass and the impulse after it must work from the shapes as they
    // are now. An impulse of 1 on 0.2 gives a velocity of 5.
    EXPECT_NEAR(body->mass(), c.expected, 1e-5) << "known before the first step";
    body->AddImpulse({0, 1});
    EXPECT_NEAR(body->velocity().y, 1 / c.expected, 1e-4);
    Step();
    EXPECT_NEAR(body->box2dBody()->GetMass(), c.expected, 1e-5);
    DestroyAll();
  }
}

// --- fast knives ---

// The knife's first contact found by brute force: both bodies placed along the same paths
// the simulation gives them, tested for overlap every 0.1 ms.
struct Oracle {
  // Either marks phases too close to call, where the test accepts handle or rim as long as the hit
  // is not deep.
  enum Result { Handle, Wheel, Either };
  // With a length of 1 the handle reaches from 1.3 to 2.3 out: 0.1 of it sits inside the rim of
  // 1.4 and 0.9 stands in the knife's way.
  static constexpr float kHalfHandleAt = 1.8f;  // handle centre from the wheel centre
  static constexpr float kMargin = 0.03f;       // beyond the contact skin (0.02)

  Vec2 wheel;
  float startDeg, degPerSec, knifeY, knifeSpeed;

  // The handle's pose at step boundary k (its object's pose set before frame k; the first
  // frame places it, later steps sweep linearly from one pose to the next).
  b2Transform HandleAtBoundary(int k) const {
    // Boundaries 0 and 1 share the start pose; boundary 2 is 6.67 degrees on. This has to match
    // the test loop, which sets the wheel to startDeg plus frame times that step before each
    // frame.
    float deg = startDeg + degPerSec * kDt * static_cast<float>(std::max(k, 1) - 1);
    float a = deg * kDegToRad;
    b2Transform xf;
    xf.Set({wheel.x + kHalfHandleAt * std::sin(a), wheel.y - kHalfHandleAt * std::cos(a)}, a);
    return xf;
  }
  b2Transform HandleAt(float t) const {
    int k = static_cast<int>(std::floor(t / kDt));
    float alpha = t / kDt - static_cast<float>(k);
    b2Transform a = HandleAtBoundary(k), b = HandleAtBoundary(k + 1);
    float angA = a.q.GetAngle(), angB = b.q.GetAngle();
    // GetAngle wraps at 180 degrees: going from 178 to 184.67, the second reads -175.33. The
    // remainder turns the difference of -353.33 back into 6.67, so the blend does not run
    // backwards almost a full turn.
    angB = angA + std::remainder(angB - angA, 2 * b2_pi);
    b2Transform xf;
    xf.Set((1 - alpha) * a.p + alpha * b.p, (1 - alpha) * angA + alpha * angB);
    return xf;
  }
  Result FirstHit() const {
    b2PolygonShape knife, small, big;
    knife.SetAsBox(0.1f, 0.5f);
    // A hit on the smaller box is a sure hit on the handle; a hit on the larger box alone is a
    // near miss that makes a following rim hit undecided.
    small.SetAsBox(0.1f - kMargin, 0.5f - kMargin);
    big.SetAsBox(0.1f + kMargin, 0.5f + kMargin);
    b2CircleShape rim;
    rim.m_radius = 1.4f;
    b2Transform rimXf;
    rimXf.Set({wheel.x, wheel.y}, 0);
    bool nearHandle = false;
    // Nothing reaches lower than the handle's tip at its lowest: start just before.
    const float lowest = wheel.y - kHalfHandleAt - 0.5f - kMargin;
    // For a knife from -4.5 at 30 units a second: lowest is -0.33, the tip gets there after 3.67 /
    // 30 = 0.122 s, and two frames earlier is 0.089 s.
    const float from = std::max(0.0f, (lowest - 0.5f - knifeY) / knifeSpeed - 2 * kDt);
    for (float t = from; t < 0.3f; t += 1e-4f) {
      b2Transform kx;
      kx.Set({0, knifeY + knifeSpeed * t}, 0);
      b2Transform hx = HandleAt(t);
      if (b2TestOverlap(&knife, 0, &small, 0, kx, hx)) return Handle;
      if (b2TestOverlap(&knife, 0, &big, 0, kx, hx)) nearHandle = true;
      if (b2TestOverlap(&knife, 0, &rim, 0, kx, rimXf)) return nearHandle ? Either : Wheel;
    }
    return Either;
  }
};

TEST_F(PhysicsTest, ThrownKnifeNeverPassesThroughAStuckKnifeOnAFastWheel) {
  const float degPerSec = 400;
  const Vec2 wheelAt{0, 2};
  int handleHits = 0, wheelHits = 0;
  struct Run {
    int subSteps;
    float speed;
  };
  const Run runs[] = {{1, 25}, {1, 30}, {1, 35}, {2, 30}};
  for (const Run& run : runs)
    for (int startDeg = 0; startDeg < 360; ++startDeg) {
      Oracle oracle{wheelAt, static_cast<float>(startDeg), degPerSec, -4.5f, run.speed};
      Oracle::Result expected = oracle.FirstHit();
      // Every phase where the handle may be in the way; a sample of the rest.
      if (expected == Oracle::Wheel && startDeg % 6 != 0) continue;
      SCOPED_TRACE(std::to_string(run.subSteps) + " sub-steps, speed " + std::to_string(run.speed) +
                   ", start angle " + std::to_string(startDeg));
      if (physics->settings().subSteps != run.subSteps) {
        // The old system goes first, because an engine takes only one and a second Install returns
        // null. The objects of the previous run are already gone, thanks to DestroyAll.
        physics.reset();
        PhysicsSettings settings;
        settings.subSteps = run.subSteps;
        physics = PhysicsSystem::Install(engine, settings);
      }

      Node* wheel = Obj("wheel", wheelAt);
      wheel->SetRotation(static_cast<float>(startDeg));
      wheel->Add<CircleShape>(1.4f);
      Node* handle = Obj("handle", {0, -Oracle::kHalfHandleAt}, wheel);
      Kinematic(handle);
      handle->Add<BoxShape>(Vec2{0.2f, 1});
      Node* knife = Knife("knife", {0, -4.5f}, {0, run.speed});
      // What the knife struck in the first step that it struck anything, and how deep it was.
      std::vector<std::string> struck;
      int frame = 0, hitFrame = -1;
      float depth = 0;
      knife->Get<Recorder>()->onHit = [&](Recorder&, Node& other) {
        // Rim and handle may be struck in the same step, and both count; hits from a later frame
        // are ignored.
        if (hitFrame >= 0 && hitFrame != frame) return;
        hitFrame = frame;
        struck.push_back(other.name());
        const b2Fixture* kf = knife->Get<BoxShape>()->box2dFixture();
        const b2Fixture* of = other.Get<Shape>()->box2dFixture();
        const b2Transform& kx = kf->GetBody()->GetTransform();
        const b2Transform& ox = of->GetBody()->GetTransform();
        auto* kp = static_cast<const b2PolygonShape*>(kf->GetShape());
        // The contact geometry is worked out afresh from the poses at this moment; separations are
        // negative where the shapes overlap, so depth keeps the deepest overlap.
        b2Manifold m;
        if (of->GetType() == b2Shape::e_polygon)
          b2CollidePolygons(&m, kp, kx, static_cast<const b2PolygonShape*>(of->GetShape()), ox);
        else
          b2CollidePolygonAndCircle(&m, kp, kx, static_cast<const b2CircleShape*>(of->GetShape()),
                                    ox);
        b2WorldManifold wm;
        wm.Initialize(&m, kx, kp->m_radius, ox, of->GetShape()->m_radius);
        for (int i = 0; i < m.pointCount; ++i) depth = std::max(depth, -wm.separations[i]);
      };
      for (frame = 0; frame < 18 && hitFrame < 0; ++frame) {
        // Same pose schedule as the oracle's: the angle for a frame is set before that frame's
        // step. The 18 frames equal its 0.3 s.
        wheel->SetRotation(static_cast<float>(startDeg) + degPerSec * kDt * frame);
        Step();
      }
      ASSERT_FALSE(struck.empty()) << "the knife hit nothing";
      // At these speeds the knife covers 0.42 to 0.58 units a frame, so a hit noticed only after
      // the whole step could be far deeper than 0.05.
      EXPECT_LT(depth, 0.05f) << "struck only once deep inside";
      auto hit = [&](const char* name) {
        return std::find(struck.begin(), struck.end(), name) != struck.end();
      };
      if (expected == Oracle::Handle) {
        EXPECT_TRUE(hit("handle")) << "went through the handle into " << struck.front();
        ++handleHits;
      } else if (expected == Oracle::Wheel) {
        EXPECT_TRUE(hit("wheel")) << "struck " << struck.front();
        ++wheelHits;
      }
      DestroyAll();
    }
  // The sweep covers both outcomes plenty of times.
  EXPECT_GT(handleHits, 40);
  // Without these minimums a change to the speeds or to the oracle could leave mostly undecided
  // runs, and the test would pass while checking little.
  EXPECT_GT(wheelHits, 100);
}

// --- destruction ---

TEST_F(PhysicsTest, DestroyingObjectsMidContactIsSafe) {
  struct Case {
    const char* name;
    const char* hookOn;  // whose recorder acts
    // other depends on who acts: for rim it is a knife, for the knife it is rim, whose parent is
    // the wheel that owns the body.
    std::function<void(PhysicsTest&, Recorder&, Node& other)> act;
  };
  const Case cases[] = {
      {"struck object destroys the knife at once", "rim",
       [](PhysicsTest& t, Recorder&, Node& other) { t.engine.DestroyImmediate(&other); }},
      {"knife destroys itself at once", "knife",
       [](PhysicsTest& t, Recorder& r, Node&) { t.engine.DestroyImmediate(r.node()); }},
      {"knife destroys the struck body's object at once", "knife",
       [](PhysicsTest& t, Recorder&, Node& other) { t.engine.DestroyImmediate(other.parent()); }},
      {"knife destroys the struck object at frame end", "knife",
       [](PhysicsTest& t, Recorder&, Node& other) { t.engine.Destroy(&other); }},
      {"struck object deactivates itself", "rim",
       [](PhysicsTest&, Recorder& r, Node&) { r.node()->SetActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two knives strike the wheel in the same step.
    Knife("knife", {0, -2}, {0, 30});
    Knife("knife2", {0.3f, -2}, {0, 30});
    Node* wheel = Obj("wheel", {0, 2});
    Kinematic(wheel);
    Obj("rim", {0, 0}, wheel)->Add<CircleShape>(1.4f);
    Node* actor = engine.FindByName(c.hookOn);
    bool acted = false;
    actor->Get<Recorder>()->onHit = [&](Recorder& r, Node& other) {
      if (acted) return;
      // Set before acting, so that the second knife, or a contact raised by the action itself,
      // cannot trigger it again with nodes that are gone.
      acted = true;
      c.act(*this, r, other);
    };
    Step(30);
    EXPECT_TRUE(acted);
    Step(30);
    DestroyAll();
    EXPECT_EQ(physics->world().GetBodyCount(), 0) << "every body went with its object";
  }
}

TEST_F(PhysicsTest, BodiesComeAndGoWithTheirObjects) {
  Node* tmpl = engine.CreateTemplate("knife");
  tmpl->Add<Body>()->SetBullet(true);
  tmpl->Add<BoxShape>(Vec2{0.2f, 1});
  Step();
  EXPECT_EQ(physics->world().GetBodyCount(), 0) << "templates never simulate";
  Node* copy = engine.Instantiate(tmpl, {0, 1, 0}, 0);
  Step();
  EXPECT_EQ(physics->world().GetBodyCount(), 1);
  ASSERT_NE(copy->Get<Body>()->box2dBody(), nullptr);
  EXPECT_TRUE(copy->Get<Body>()->box2dBody()->IsBullet()) << "settings carry over";
  Node* wheel = engine.CreateNode("wheel");
  wheel->Add<CircleShape>(1.4f);
  Step();
  EXPECT_EQ(physics->world().GetBodyCount(), 2) << "a shape with no body gets one";
  copy->SetActive(false);
  Step();
  // An inactive object keeps its body, which is only taken out of the simulation; the body is
  // removed once the object is destroyed.
  EXPECT_FALSE(copy->Get<Body>()->box2dBody()->IsEnabled());
  engine.Destroy(copy);
  engine.Destroy(wheel);
  Step(2);
  EXPECT_EQ(physics->world().GetBodyCount(), 0);

  // A system installed late takes in what is already there.
  Engine other;
  Node* n = other.CreateNode("n");
  n->Add<Body>();
  n->Add<BoxShape>();
  auto late = PhysicsSystem::Install(other);
  // Checked without a step: Install itself makes the bodies for objects already present.
  EXPECT_NE(n->Get<Body>()->box2dBody(), nullptr);
  std::vector<std::string> errors;
  Log::SetEcho(false);
  // The listener holds a reference to the local errors and the log is shared, so both settings are
  // put back before the test ends.
  Log::SetListener([&](LogLevel level, const std::string& line) {
    if (level == LogLevel::Error) errors.push_back(line);
  });
  EXPECT_EQ(PhysicsSystem::Install(other), nullptr) << "one per engine";
  Log::SetListener({});
  Log::SetEcho(true);
  EXPECT_EQ(errors.size(), 1u);
  late.reset();
  // Removing the system clears the pointer in the component, which outlives it along with the
  // engine.
  EXPECT_EQ(n->Get<Body>()->box2dBody(), nullptr);
}

}  // namespace
