#pragma once
// The tween facility: properties of an object eased over game time, with completion callbacks.
// Every tween belongs to a node; cancelling a node's tweens stops them without completing.
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/tween/Curve.h"

namespace eng {

class Node;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic, OutBack, OutBounce };

float EaseValue(Ease ease, float t);
// The end angle a z-rotation from `fromDeg` to `targetDeg` actually turns to: the target
// itself or the target one full turn away, whichever is nearer (ties go to the turn
// downwards: +180 plays as -180, -180 as +180, 360 stands still).
float ShortWayTarget(float fromDeg, float targetDeg);

struct TweenData;

class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::shared_ptr<TweenData> d) : data_(std::move(d)) {}
  TweenHandle& OnComplete(std::function<void()> fn);
  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetCurve(Curve curve);  // progress from a keyframe curve instead of an ease
  // Plays `loops` legs, alternating forwards and backwards (2 = there and back).
  TweenHandle& SetYoyoLoops(int loops);
  bool active() const;
  void Kill();

 private:
  std::shared_ptr<TweenData> data_;
};

class TweenSystem {
 public:
  // Rotation about z, starting from the node's world angle, the short way to the target.
  TweenHandle RotateZ(Node* node, float targetDeg, float duration);
  TweenHandle LocalScale(Node* node, Vec3 target, float duration);
  TweenHandle LocalMoveY(Node* node, float targetY, float duration);
  // A value owned by `owner` (a sprite's alpha, a group's alpha...).
  TweenHandle Float(Node* owner, float from, float to, float duration,
                    std::function<void(float)> apply);

  // Stops every tween of the node, without completion callbacks. Returns how many.
  int Cancel(const Node* node);
  void Update(float dt);
  size_t Count() const { return tweens_.size(); }
  int CountOf(const Node* node) const;

 private:
  TweenHandle Add(Node* node, float duration, std::function<void(float)> apply);
  std::vector<std::shared_ptr<TweenData>> tweens_;
};

}  // namespace eng
