#pragma once
// Weak handles: "set and alive" is a real check, and a destroyed object is never dereferenced.
#include <memory>

namespace eng {

// Shared between an object and every handle to it; cleared when the object is destroyed.
struct LifeToken {
  bool alive = true;
};

// Base of everything a handle can point at (nodes and components).
class Living {
 public:
  Living() : life_(std::make_shared<LifeToken>()) {}
  // A copy is a new object with a life of its own.
  Living(const Living&) : life_(std::make_shared<LifeToken>()) {}
  Living& operator=(const Living&) { return *this; }
  virtual ~Living() { life_->alive = false; }

  bool alive() const { return life_->alive; }
  const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }

 protected:
  void MarkDead() { life_->alive = false; }

 private:
  std::shared_ptr<LifeToken> life_;
};

// A weak reference to a node or component. get() is null once the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target), life_(target ? target->lifeToken() : nullptr) {}
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  // True when the handle was given a target, whether or not it still lives.
  bool assigned() const { return life_ != nullptr; }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace eng
