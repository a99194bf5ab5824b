#pragma once
// Collision shapes. Sizes and offsets are in the object's local units: they scale with the
// object's lossy scale and turn with it. The fields can be changed at any time; the
// simulation's copy is rebuilt at the next step when they (or the scale) changed.
//
// A shape belongs to the body on its object or on the nearest ancestor that has one. With no
// body anywhere above, the shape gets a kinematic body of its own that follows the object.
// Disabling the shape (SetEnabled) or deactivating its object takes it out of the world.
#include <array>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class b2Body;
class b2Fixture;
struct b2FixtureDef;

namespace eng {

struct Matrix2D;
class Body;
class PhysicsSystem;

class Shape : public Component {
 public:
  // Reports overlaps (OnTriggerEnter) instead of colliding.
  bool isTrigger = false;
  float density = 1;  // mass per square unit
  float friction = 0.2f;
  float restitution = 0;

  Shape() = default;
  // Copies the settings; the copy has no place in any world yet.
  Shape(const Shape& other);
  ~Shape() override;

  b2Fixture* box2dFixture() const { return fixture_; }
  // The explicit body this shape belongs to (null while it uses a body of its own).
  Body* attachedBody() const { return owner_; }

  void OnAttach() override;
  void OnDetach() override;
  void OnActivityChanged() override;

 protected:
  static constexpr int kGeometryFloats = 4;
  using Geometry = std::array<float, kGeometryFloats>;
  virtual Geometry geometry() const = 0;
  // Adds the fixture; `toBody` maps the object's local units into the body's frame.
  // Returns null when the shape is too small to simulate.
  virtual b2Fixture* Build(b2Body& body, const Matrix2D& toBody, b2FixtureDef& def) const = 0;

 private:
  friend class PhysicsSystem;
  // Everything a fixture is built from: geometry, settings and the object-to-body transform.
  using Key = std::array<float, kGeometryFloats + 4 + 6>;

  PhysicsSystem* system_ = nullptr;
  b2Fixture* fixture_ = nullptr;
  b2Body* fixtureBody_ = nullptr;  // the body the shape was last placed on, even if too small
  Body* owner_ = nullptr;
  Key key_{};
};

class BoxShape : public Cloneable<BoxShape, Shape> {
 public:
  Vec2 size{1, 1};
  Vec2 offset;

  BoxShape() = default;
  explicit BoxShape(Vec2 size_, Vec2 offset_ = {}) : size(size_), offset(offset_) {}

 protected:
  Geometry geometry() const override { return {size.x, size.y, offset.x, offset.y}; }
  b2Fixture* Build(b2Body& body, const Matrix2D& toBody, b2FixtureDef& def) const override;
};

class CircleShape : public Cloneable<CircleShape, Shape> {
 public:
  float radius = 0.5f;
  Vec2 offset;

  CircleShape() = default;
  explicit CircleShape(float radius_, Vec2 offset_ = {}) : radius(radius_), offset(offset_) {}

 protected:
  Geometry geometry() const override { return {radius, offset.x, offset.y, 0}; }
  b2Fixture* Build(b2Body& body, const Matrix2D& toBody, b2FixtureDef& def) const override;
};

}  // namespace eng
