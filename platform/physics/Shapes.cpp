/*
 * Builds Box2D fixtures from box and circle shapes and tells the physics system when a shape
 * comes, goes or changes activity. Attaching registers the shape if the engine has a physics
 * system; Build later places its geometry in the body's frame. The other callbacks act only while
 * system_ is set.
 */
#include "platform/physics/Shapes.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Node.h"
#include "platform/physics/PhysicsSystem.h"

namespace eng {

Shape::Shape(const Shape& other)
    : Component(other),
      isTrigger(other.isTrigger),
      density(other.density),
      friction(other.friction),
      restitution(other.restitution) {}

Shape::~Shape() {
  if (system_) system_->RemoveShape(this);
}

void Shape::OnAttach() {
  if (PhysicsSystem* s = PhysicsSystem::Of(engine())) s->AddShape(this);
}

void Shape::OnDetach() {
  if (system_) system_->RemoveShape(this);
}

void Shape::OnActivityChanged() {
  if (system_) system_->MarkDirty();
}

b2Fixture* BoxShape::Build(b2Body& body, const Matrix2D& toBody, b2FixtureDef& def) const {
  Vec2 h = size * 0.5f;
  b2Vec2 pts[4];
  const Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
  for (int i = 0; i < 4; ++i) {
    Vec2 p = toBody.Apply(offset + corners[i]);
    pts[i] = {p.x, p.y};
  }
  // Box2D cannot hull a sliver; a box scaled down to nothing simply is not there.
  const float minEdge = 2 * b2_linearSlop;
  // Two adjacent edges are measured after scaling: with a slop of 0.005 the limit is 0.01, so a 1
  // by 0.2 box at scale 0.04 (height 0.008) gets no fixture.
  if ((pts[1] - pts[0]).Length() < minEdge || (pts[3] - pts[0]).Length() < minEdge) return nullptr;
  b2PolygonShape poly;
  poly.Set(pts, 4);
  // CreateFixture clones the shape, so a local is enough.
  def.shape = &poly;
  return body.CreateFixture(&def);
}

b2Fixture* CircleShape::Build(b2Body& body, const Matrix2D& toBody, b2FixtureDef& def) const {
  // Under a stretched scale the circle covers the longer axis.
  float sx = std::sqrt(toBody.a * toBody.a + toBody.b * toBody.b);
  float sy = std::sqrt(toBody.c * toBody.c + toBody.d * toBody.d);
  // A radius of 0.5 under scale (2, 1) gives 1.
  float r = radius * std::max(sx, sy);
  if (r < b2_linearSlop) return nullptr;
  b2CircleShape circle;
  Vec2 c = toBody.Apply(offset);
  circle.m_p = {c.x, c.y};
  circle.m_radius = r;
  def.shape = &circle;
  return body.CreateFixture(&def);
}

}  // namespace eng
