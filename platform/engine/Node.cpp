/*
 * Keeps the scene tree, its transforms and its activity consistent. Only local transforms are
 * stored; world values are worked out on each call by walking the parent links, so moving a parent
 * needs no update of its children. A node without a parent is listed in the engine's roots unless
 * it is a template. Activity changes and new components are reported to the engine, again except
 * for templates, and the Component and Behaviour members at the end forward to that same engine.
 */
#include "platform/engine/Node.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"

namespace eng {

// The right-hand matrix acts first: (A * B).Apply(p) equals A.Apply(B.Apply(p)), so a parent's
// matrix goes on the left.
Matrix2D Matrix2D::operator*(const Matrix2D& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
          b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Matrix2D Matrix2D::Inverse() const {
  float det = a * d - b * c;
  // A zero scale on either axis makes the matrix singular; the identity is returned instead of
  // dividing by zero.
  if (det == 0) return {};
  float id = 1.0f / det;
  Matrix2D r;
  r.a = d * id;
  r.b = -b * id;
  r.c = -c * id;
  r.d = a * id;
  // The new translation uses the already inverted a to d. With scale 2 and tx = 10, r.a is 0.5 and
  // r.tx is -5, so 14 maps back to 2.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

// Scales first, then rotates, then moves. For 90 degrees and scale (2, 3), the point (1, 0) lands
// 2 units above pos.
Matrix2D Matrix2D::Make(Vec2 pos, float rotDeg, Vec2 scale) {
  float r = rotDeg * kDegToRad;
  float cs = std::cos(r), sn = std::sin(r);
  return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, pos.x, pos.y};
}

Node::Node(Engine& engine, std::string name, bool isTemplate)
    : engine_(&engine), id_(0), template_(isTemplate), name_(std::move(name)) {}

Node::~Node() = default;

bool Node::persistent() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  // Only the root's flag counts; keep_ on a node further down has no effect.
  return n->keep_;
}

bool Node::activeInHierarchy() const {
  if (dying_) return false;
  for (const Node* n = this; n; n = n->parent_)
    if (!n->activeSelf_) return false;
  return true;
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // The old state must be read before the flag changes, since PropagateActivity compares it with
  // the new one.
  bool was = activeInHierarchy();
  activeSelf_ = active;
  if (!template_) PropagateActivity(was);
}

// Tells the engine only when the effective state flips. Switching a child under an inactive parent
// changes its own flag and nothing else.
void Node::PropagateActivity(bool wasActive) {
  bool now = activeInHierarchy();
  if (now == wasActive) return;
  engine_->OnActivityChanged(this, now);
}

void Node::SetParent(Node* parent, bool keepWorld) {
  // Refusing itself or a descendant as parent keeps the tree free of cycles, which would make
  // every walk up the parents endless.
  if (parent == parent_ || parent == this || (parent && parent->IsDescendantOf(this))) return;
  bool was = activeInHierarchy();
  // World values are captured before relinking, because they depend on the old ancestors.
  Vec3 wp = position();
  float wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else if (!template_) {
    auto& roots = engine_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
  } else if (!template_) {
    engine_->roots_.push_back(this);
  }
  // Runs after parent_ is replaced, so the setters convert against the new parent. Without
  // keepWorld the local values stay and the node may jump.
  if (keepWorld) {
    SetPosition(wp);
    SetRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
    // A parent axis scaled to zero can't be divided out, so the world scale is kept as the local
    // one.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  }
  if (!template_) PropagateActivity(was);
}

int Node::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : engine_->roots_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Node::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : engine_->roots_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // The index refers to the list with this node already removed. Moving A to 2 in [A, B, C] leaves
  // [B, C], then gives [B, C, A]; larger values also land at the end.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
}

Node* Node::FindChild(std::string_view name) const {
  for (Node* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

// Consumes one name per step: "a/b" looks up a, then b below it. A missing step yields null, and
// an empty path yields this node.
Node* Node::Find(std::string_view path) const {
  const Node* n = this;
  while (!path.empty() && n) {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    n = n->FindChild(head);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Node*>(n);
}

bool Node::IsDescendantOf(const Node* other) const {
  for (const Node* n = parent_; n; n = n->parent_)
    if (n == other) return true;
  return false;
}

Node* Node::root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

Matrix2D Node::WorldMatrix() const {
  Matrix2D m = Matrix2D::Make(localPos_.xy(), localRot_, {localScale_.x, localScale_.y});
  for (const Node* p = parent_; p; p = p->parent_)
    m = Matrix2D::Make(p->localPos_.xy(), p->localRot_, {p->localScale_.x, p->localScale_.y}) * m;
  return m;
}

Vec3 Node::position() const {
  if (!parent_) return localPos_;
  Vec2 p = parent_->WorldMatrix().Apply(localPos_.xy());
  float z = localPos_.z;
  // Depth simply adds up along the ancestors, unaffected by their scale or rotation. SetPosition
  // subtracts the same sum: under a parent at z 5, world z 7 is stored as 2.
  for (const Node* q = parent_; q; q = q->parent_) z += q->localPos_.z;
  return {p.x, p.y, z};
}

void Node::SetPosition(Vec3 world) {
  if (!parent_) {
    localPos_ = world;
    return;
  }
  Vec2 p = parent_->WorldMatrix().Inverse().Apply(world.xy());
  float z = world.z;
  for (const Node* q = parent_; q; q = q->parent_) z -= q->localPos_.z;
  localPos_ = {p.x, p.y, z};
}

// Angles are summed and not wrapped, so the result can exceed 360.
float Node::rotation() const {
  float r = localRot_;
  for (const Node* p = parent_; p; p = p->parent_) r += p->localRot_;
  return r;
}

void Node::SetRotation(float worldDeg) {
  float pr = parent_ ? parent_->rotation() : 0;
  localRot_ = worldDeg - pr;
}

Vec3 Node::lossyScale() const {
  Vec3 s = localScale_;
  for (const Node* p = parent_; p; p = p->parent_)
    s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
  return s;
}

Component* Node::AddComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // The owner is set before registration, so the engine receives a component that already knows
  // its node.
  raw->node_ = this;
  components_.push_back(std::move(component));
  if (!template_) engine_->RegisterComponent(this, raw);
  return raw;
}

// --- Component / Behaviour members that need the engine ---

Engine& Component::engine() const { return node_->engine(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && node_ && !node_->isTemplate() && node_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (node_ && !node_->isTemplate()) node_->engine().OnComponentEnabledChanged(this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  return engine().StartRoutine(this, std::move(routine));
}
void Behaviour::StopRoutine(RoutineHandle handle) { engine().StopRoutine(handle); }
void Behaviour::StopAllRoutines() { engine().StopRoutinesOf(this); }
void Behaviour::Invoke(std::string method, double delaySeconds) {
  // A repeat interval of 0 marks a one-shot call.
  engine().AddInvoke(this, std::move(method), delaySeconds, 0);
}
void Behaviour::InvokeRepeating(std::string method, double delaySeconds, double repeatSeconds) {
  engine().AddInvoke(this, std::move(method), delaySeconds, repeatSeconds);
}
void Behaviour::CancelInvoke() { engine().CancelInvokes(this, {}, true); }
void Behaviour::CancelInvoke(std::string_view method) {
  engine().CancelInvokes(this, method, false);
}
bool Behaviour::IsInvoking(std::string_view method) const {
  return node() && engine().HasInvoke(this, method);
}

}  // namespace eng
