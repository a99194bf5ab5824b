#pragma once
// Components and behaviours: what is attached to a node.
//
// Behaviour entry points and their order (see ARCHITECTURE.md):
//   OnCreate   once, when the object first becomes active (for a loaded scene: every object's
//              OnCreate runs before any OnStart)
//   OnEnable   after OnCreate, and whenever the behaviour or its object becomes active again
//   OnStart    once, before the behaviour's first frame (also for objects created mid-frame)
//   OnFrame    every frame while active and enabled
//   OnDisable  when the behaviour or its object is deactivated, and before OnDestroy
//   OnDestroy  when the object is destroyed
//   OnAppPause when the application is paused or resumed
//   OnCollisionBegin / OnTriggerEnter  after the physics step in which a contact began
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"

namespace eng {

class Node;
class Engine;

class Component : public Living {
 public:
  Component() = default;
  Component(const Component& other) : Living(other), enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  Node* node() const { return node_; }
  Engine& engine() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy (and not a template).
  bool isActiveAndEnabled() const;

  // Copies the component for a template instance; the copy is not attached to any node.
  virtual std::unique_ptr<Component> CloneComponent() const = 0;

  // Platform hooks (physics, rendering): the component joined / left the live world.
  virtual void OnAttach() {}
  virtual void OnDetach() {}
  // Platform hook: enabled flag or the object's activity changed.
  virtual void OnActivityChanged() {}

 private:
  friend class Node;
  friend class Engine;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool attached_ = false;
};

// Implements CloneComponent for a concrete component type.
template <class Derived, class Base = Component>
class Cloneable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

class Behaviour : public Component {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& other) : Component(other) {}

  virtual void OnCreate() {}
  virtual void OnStart() {}
  virtual void OnFrame() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnAppPause(bool /*paused*/) {}
  virtual void OnCollisionBegin(Node& /*other*/) {}
  virtual void OnTriggerEnter(Node& /*other*/) {}

  // Delayed and repeating calls look methods up by name here. A behaviour answers for the
  // names it knows and returns true; unknown names fall through to the base (false).
  virtual bool CallMethod(std::string_view /*name*/) { return false; }

  // Runs the routine up to its first wait now; it then advances once per frame.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  void Invoke(std::string method, double delaySeconds);
  void InvokeRepeating(std::string method, double delaySeconds, double repeatSeconds);
  void CancelInvoke();
  void CancelInvoke(std::string_view method);
  bool IsInvoking(std::string_view method) const;

  bool created() const { return created_; }
  bool started() const { return started_; }

 private:
  friend class Engine;
  friend class Node;
  bool created_ = false;
  bool started_ = false;
  bool enableSent_ = false;  // OnEnable delivered, OnDisable owed
};

}  // namespace eng
