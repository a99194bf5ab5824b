#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/gfx/Sprite.h"
#include "platform/ui/Ui.h"

namespace eng {

void Animator::OnCreate() {
  if (current_ < 0 && !states.empty()) Enter(0);
  // Triggers and bools set before the object came alive take effect now.
  OnFrameTransitions();
}

void Animator::Play(const std::string& state) {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == state) {
      Enter(static_cast<int>(i));
      return;
    }
}

void Animator::Enter(int state) {
  current_ = state;
  time_ = 0;
  enteredFrame_ = node() ? engine().time().frameCount : 0;
  Apply();
}

void Animator::SetTrigger(const std::string& name) {
  triggers_[name] = true;
  OnFrameTransitions();
}

void Animator::ResetTrigger(const std::string& name) { triggers_.erase(name); }

void Animator::SetBool(const std::string& name, bool value) {
  bools_[name] = value;
  OnFrameTransitions();
}

bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

std::string Animator::CurrentStateName() const {
  return current_ >= 0 && current_ < static_cast<int>(states.size()) ? states[current_].name : "";
}

float Animator::ClipLength(const std::string& name) const {
  for (auto& s : states)
    if (s.name == name) return s.length;
  return 0;
}

void Animator::OnFrameTransitions() {
  if (current_ < 0 || current_ >= static_cast<int>(states.size())) return;
  // Frame times are floats summed up: a clip whose length is a whole number of frames must end
  // on that frame, not one later.
  constexpr double kEndSlack = 1e-5;
  for (int guard = 0; guard < 8; ++guard) {
    int next = -1;
    for (const AnimTransition& t : transitions) {
      const AnimClip& cur = states[current_];
      if (!t.from.empty() && t.from != cur.name) continue;
      int to = -1;
      for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == t.to) to = static_cast<int>(i);
      if (to < 0) continue;
      bool fire = false;
      if (!t.trigger.empty()) {
        auto it = triggers_.find(t.trigger);
        if (it != triggers_.end() && it->second) {
          triggers_.erase(it);
          fire = true;
        }
      } else if (to == current_ && (t.from.empty() || !t.boolName.empty())) {
        continue;  // a bool or clip end that still holds must not restart the state it led to
      } else if (!t.boolName.empty()) {
        fire = GetBool(t.boolName) == t.boolValue;
      } else if (t.onClipEnd) {
        fire = time_ + kEndSlack >= cur.length;
      }
      if (fire) {
        next = to;
        break;
      }
    }
    if (next < 0) break;
    Enter(next);
  }
}

void Animator::OnFrame() {
  if (current_ < 0) {
    if (states.empty()) return;
    Enter(0);
  }
  // Entered during this frame (a trigger from input or another behaviour): its time starts
  // with the next frame, so it always equals the game time since the state began.
  if (enteredFrame_ != engine().time().frameCount) time_ += engine().time().deltaTime;
  OnFrameTransitions();
  Apply();
}

namespace {
float Sample(const AnimTrack& track, float t) {
  const auto& k = track.keys;
  if (k.empty()) return 0;
  if (t <= k.front().time) return k.front().value;
  if (t >= k.back().time) return k.back().value;
  for (size_t i = 1; i < k.size(); ++i)
    if (t <= k[i].time) {
      float span = k[i].time - k[i - 1].time;
      float u = span > 0 ? (t - k[i - 1].time) / span : 1;
      return Lerp(k[i - 1].value, k[i].value, EaseValue(track.ease, u));
    }
  return k.back().value;
}
}  // namespace

void Animator::Apply() {
  if (current_ < 0) return;
  const AnimClip& clip = states[current_];
  float t = static_cast<float>(time_);
  if (clip.loop && clip.length > 0)
    t = std::fmod(t, clip.length);
  else
    t = std::min(t, clip.length);
  for (const AnimTrack& track : clip.tracks) {
    Node* target = track.target.empty() ? node() : node()->Find(track.target);
    if (!target) continue;
    float v = Sample(track, t);
    switch (track.property) {
      case AnimProperty::GroupAlpha:
        if (auto* g = target->Get<UiGroup>()) g->alpha = v;
        break;
      case AnimProperty::ImageAlpha:
        if (auto* img = target->Get<UiImage>()) img->color.a = v;
        if (auto* s = target->Get<Sprite>()) s->color.a = v;
        break;
      case AnimProperty::ScaleX: {
        Vec3 s = target->localScale();
        target->SetLocalScale({v, s.y, s.z});
        break;
      }
      case AnimProperty::ScaleY: {
        Vec3 s = target->localScale();
        target->SetLocalScale({s.x, v, s.z});
        break;
      }
      case AnimProperty::ScaleXY:
        target->SetLocalScale({v, v, 1});
        break;
      case AnimProperty::PositionX:
      case AnimProperty::PositionY:
        if (auto* r = target->Get<UiRect>()) {
          (track.property == AnimProperty::PositionX ? r->anchoredPosition.x
                                                     : r->anchoredPosition.y) = v;
        } else {
          Vec3 p = target->localPosition();
          (track.property == AnimProperty::PositionX ? p.x : p.y) = v;
          target->SetLocalPosition(p);
        }
        break;
      case AnimProperty::Active:
        if (target != node()) target->SetActive(v > 0.5f);
        break;
    }
  }
}

}  // namespace eng
