#pragma once
// Named states with clips that animate properties over time, moved between by triggers and
// a boolean parameter. The fader, the toast and dialogs use it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/tween/Tween.h"

namespace eng {

enum class AnimProperty {
  GroupAlpha,  // UiGroup on the target
  ImageAlpha,  // UiImage or Sprite alpha on the target
  ScaleX,
  ScaleY,
  ScaleXY,
  PositionX,
  PositionY,  // UiRect anchoredPosition (UI) or local position (world)
  Active,     // >0.5: active
};

struct AnimKey {
  float time = 0;
  float value = 0;
};

struct AnimTrack {
  std::string target = {};  // path below the animator's node ("" = the node itself)
  AnimProperty property = AnimProperty::GroupAlpha;
  std::vector<AnimKey> keys = {};
  Ease ease = Ease::Linear;  // between keys
};

struct AnimClip {
  std::string name = {};
  float length = 0;  // seconds
  bool loop = false;
  std::vector<AnimTrack> tracks = {};
};

// Written as brace lists ({from, to, trigger} or {from, to, "", bool, value}); every member has
// a default so short lists stay warning-free.
struct AnimTransition {
  std::string from = {};  // "" = from any state
  std::string to = {};
  std::string trigger = {};   // fire on this trigger, or
  std::string boolName = {};  // when this bool equals boolValue, or
  bool boolValue = true;
  bool onClipEnd = false;  // when the clip of `from` has played through
};

// Transition rules:
//  - Transitions are checked in list order whenever a trigger or bool is set, and every frame
//    after the state's time advances; the first that holds is taken, and the check repeats from
//    the new state (a chain of instant states passes in one go).
//  - A trigger stays set until a transition uses it (or ResetTrigger). Setting one moves the
//    state at once, so a fade started now is complete exactly its clip length later.
//  - A state's time counts from the frame after it was entered: it is the game time since then.
//  - An any-state transition leads back into the current state only by a trigger (restarting
//    it), never by a bool that still holds.
class Animator : public Cloneable<Animator, Behaviour> {
 public:
  std::vector<AnimClip> states;  // the first is the entry state
  std::vector<AnimTransition> transitions;

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  std::string CurrentStateName() const;
  float ClipLength(const std::string& name) const;  // 0 for an unknown state
  float StateTime() const { return static_cast<float>(time_); }
  void Play(const std::string& state);  // enters the state now, whatever the transitions

  void OnCreate() override;
  void OnFrame() override;

 private:
  void Enter(int state);
  void Apply();
  void OnFrameTransitions();
  int current_ = -1;
  double time_ = 0;
  unsigned long long enteredFrame_ = 0;
  std::map<std::string, bool> triggers_;
  std::map<std::string, bool> bools_;
};

}  // namespace eng
