/*
 * Runs timed changes on nodes. The factory methods capture a start value, wrap the setter in a
 * lambda and store it through Add as shared data, so a handle can still change the ease, curve or
 * loops afterwards. Update advances the stored tweens, turns elapsed time into a leg and an eased
 * progress, and passes that to the lambda. Killing just sets a flag; Update skips flagged tweens
 * and erases them at its end.
 */
#include "platform/tween/Tween.h"

#include <cmath>
#include <optional>

#include "platform/engine/Node.h"

namespace eng {

struct TweenData {
  Ref<Node> node;
  // Identity for Cancel and CountOf; it is compared, not dereferenced, so it may outlive the node.
  const Node* key = nullptr;
  float duration = 0;
  float elapsed = 0;
  Ease ease = Ease::OutQuad;
  std::optional<Curve> curve;
  int loops = 1;
  std::function<void(float)> apply;  // progress 0..1 (eased)
  std::function<void()> onComplete;
  bool killed = false;
};

namespace {
// Exact at the end: from + (to - from) * 1 can miss `to` by a rounding step.
float Mix(float from, float to, float p) { return p == 1 ? to : from + (to - from) * p; }
Vec3 Mix(Vec3 from, Vec3 to, float p) {
  return {Mix(from.x, to.x, p), Mix(from.y, to.y, p), Mix(from.z, to.z, p)};
}
}  // namespace

float EaseValue(Ease ease, float t) {
  t = Clamp01(t);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::OutCubic: {
      float u = t - 1;
      return u * u * u + 1;
    }
    // Rises past 1 and settles back, so a mixed value briefly passes its target.
    case Ease::OutBack: {
      const float s = 1.70158f;
      float u = t - 1;
      return u * u * ((s + 1) * u + s) + 1;
    }
    case Ease::OutBounce: {
      // Penner's bounce: overshoots nothing, lands on 1 with three shrinking bounces.
      const float n1 = 7.5625f, d1 = 2.75f;
      if (t < 1 / d1) return n1 * t * t;
      if (t < 2 / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
      }
      if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
      }
      t -= 2.625f / d1;
      return n1 * t * t + 0.984375f;
    }
  }
  return t;
}

// From 350 to 10 the distances are 340 as is, 700 a turn lower and 20 a turn higher, so it returns
// 370.
float ShortWayTarget(float a, float t) {
  float d0 = std::fabs(t - a), dm = std::fabs(t - 360 - a), dp = std::fabs(t + 360 - a);
  if (d0 < dm && d0 < dp) return t;
  return dm < dp ? t - 360 : t + 360;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
  if (data_) data_->onComplete = std::move(fn);
  return *this;
}
TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (data_) data_->ease = ease;
  return *this;
}
TweenHandle& TweenHandle::SetCurve(Curve curve) {
  if (data_) data_->curve = std::move(curve);
  return *this;
}
TweenHandle& TweenHandle::SetYoyoLoops(int loops) {
  if (data_) data_->loops = loops < 1 ? 1 : loops;
  return *this;
}
bool TweenHandle::active() const { return data_ && !data_->killed; }
void TweenHandle::Kill() {
  if (data_) data_->killed = true;
}

TweenHandle TweenSystem::Add(Node* node, float duration, std::function<void(float)> apply) {
  auto d = std::make_shared<TweenData>();
  d->node = node;
  d->key = node;
  d->duration = duration;
  d->apply = std::move(apply);
  tweens_.push_back(d);
  return TweenHandle(d);
}

TweenHandle TweenSystem::RotateZ(Node* node, float targetDeg, float duration) {
  float world = node->rotation();
  float from = std::fmod(world, 360.0f);
  if (from < 0) from += 360.0f;
  // Take the target from the same turn as the start: whole turns already on the node's angle
  // are not something to turn through.
  float to = ShortWayTarget(from, targetDeg - (world - from));
  Ref<Node> ref(node);
  return Add(node, duration, [ref, from, to](float p) {
    if (Node* n = ref.get()) n->SetRotation(Mix(from, to, p));
  });
}

TweenHandle TweenSystem::LocalScale(Node* node, Vec3 target, float duration) {
  Vec3 from = node->localScale();
  Ref<Node> ref(node);
  return Add(node, duration, [ref, from, target](float p) {
    if (Node* n = ref.get()) n->SetLocalScale(Mix(from, target, p));
  });
}

TweenHandle TweenSystem::LocalMoveY(Node* node, float targetY, float duration) {
  float from = node->localPosition().y;
  Ref<Node> ref(node);
  return Add(node, duration, [ref, from, targetY](float p) {
    if (Node* n = ref.get()) {
      // Reads the position afresh each step, so x and z changes made elsewhere during the tween
      // survive.
      Vec3 pos = n->localPosition();
      pos.y = Mix(from, targetY, p);
      n->SetLocalPosition(pos);
    }
  });
}

TweenHandle TweenSystem::Float(Node* owner, float from, float to, float duration,
                               std::function<void(float)> apply) {
  return Add(owner, duration,
             [from, to, apply = std::move(apply)](float p) { apply(Mix(from, to, p)); });
}

int TweenSystem::Cancel(const Node* node) {
  int n = 0;
  for (auto& t : tweens_)
    if (t->key == node && !t->killed) {
      t->killed = true;
      ++n;
    }
  return n;
}

int TweenSystem::CountOf(const Node* node) const {
  int n = 0;
  for (auto& t : tweens_)
    if (t->key == node && !t->killed) ++n;
  return n;
}

void TweenSystem::Update(float dt) {
  // Completion callbacks may start new tweens; those wait for the next update.
  size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    // A copy of the pointer, because a callback that adds a tween can reallocate the vector.
    std::shared_ptr<TweenData> t = tweens_[i];
    if (t->killed) continue;
    if (!t->node) {
      t->killed = true;  // its object is gone
      continue;
    }
    t->elapsed += dt;
    float total = t->duration * t->loops;
    // A duration of zero or less finishes on its first update.
    bool done = t->elapsed >= total || t->duration <= 0;
    float legTime = done ? total : t->elapsed;
    // With duration 2 and two loops, 3 seconds elapsed gives leg 1, halfway through.
    int leg = t->duration > 0 ? static_cast<int>(legTime / t->duration) : t->loops;
    float within = t->duration > 0 ? (legTime - leg * t->duration) / t->duration : 1;
    // At the end the division would name a leg past the last one, so it is pinned to the end of
    // the last leg.
    if (done) {
      leg = t->loops - 1;
      within = 1;
    }
    // Odd legs run backwards.
    float raw = (leg % 2 == 0) ? within : 1 - within;
    float p = t->curve ? t->curve->Evaluate(raw) : EaseValue(t->ease, raw);
    // Lands on exactly 1 after an odd number of legs and 0 after an even one. A curve keeps its
    // own end value, which need not be either.
    if (done && !t->curve) p = (t->loops % 2 == 1) ? 1.0f : 0.0f;
    t->apply(p);
    if (done) {
      // Flagged before the callback, so CountOf called from it no longer counts this tween. The
      // node is tested again because apply may have removed it.
      t->killed = true;
      if (t->onComplete && t->node) t->onComplete();
    }
  }
  std::erase_if(tweens_, [](const std::shared_ptr<TweenData>& t) { return t->killed; });
}

}  // namespace eng
