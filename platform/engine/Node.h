#pragma once
// A node is an object in the scene tree: name, tag, activity, children, a 2D transform
// (position, rotation about z in degrees, scale) and components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace eng {

class Engine;

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Matrix2D {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Matrix2D operator*(const Matrix2D& o) const;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Matrix2D Inverse() const;
  static Matrix2D Make(Vec2 pos, float rotDeg, Vec2 scale);
};

class Node : public Living {
 public:
  Node(Engine& engine, std::string name, bool isTemplate);
  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Engine& engine() const { return *engine_; }
  unsigned long long id() const { return id_; }
  bool isTemplate() const { return template_; }
  bool persistent() const;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  // Hierarchy.
  Node* parent() const { return parent_; }
  const std::vector<Node*>& children() const { return children_; }
  size_t ChildCount() const { return children_.size(); }
  Node* Child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  // keepWorld: keep the world placement (position, rotation, scale) across the move.
  void SetParent(Node* parent, bool keepWorld = true);
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  Node* FindChild(std::string_view name) const;  // direct child by name
  Node* Find(std::string_view path) const;       // "a/b/c" below this node
  bool IsDescendantOf(const Node* other) const;
  Node* root();

  // Transform, local to the parent.
  Vec3 localPosition() const { return localPos_; }
  void SetLocalPosition(Vec3 p) { localPos_ = p; }
  float localRotation() const { return localRot_; }  // degrees about z
  void SetLocalRotation(float deg) { localRot_ = deg; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  void SetLocalScale(float s) { localScale_ = {s, s, s}; }

  // Transform in the world.
  Matrix2D WorldMatrix() const;
  Vec3 position() const;
  void SetPosition(Vec3 world);
  float rotation() const;  // world degrees about z
  void SetRotation(float worldDeg);
  Vec3 lossyScale() const;
  Vec2 TransformPoint(Vec2 local) const { return WorldMatrix().Apply(local); }
  Vec2 InverseTransformPoint(Vec2 world) const { return WorldMatrix().Inverse().Apply(world); }

  // Components.
  template <class T, class... Args>
  T* Add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AddComponent(std::move(c));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* Get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This node first, then its descendants depth first; inactive ones only when asked.
  template <class T>
  T* GetInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy() && !template_) return nullptr;
    if (auto* t = Get<T>()) return t;
    for (Node* ch : children_)
      if (auto* t = ch->GetInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetAllInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }

 private:
  friend class Engine;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy() && !template_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Node* ch : children_) ch->CollectInChildren<T>(out, includeInactive);
  }
  void PropagateActivity(bool wasActive);

  Engine* engine_;
  unsigned long long id_;
  bool template_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool dying_ = false;  // destroyed, waiting to be freed
  bool keep_ = false;   // root kept across scene loads
  Node* parent_ = nullptr;
  std::vector<Node*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPos_;
  float localRot_ = 0;
  Vec3 localScale_ = Vec3::One();
};

}  // namespace eng
