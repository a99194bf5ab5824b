#pragma once
// Short self-dismissing messages in a banner that fits its text. Requests queue and show one
// at a time, oldest first.
#include <deque>
#include <string>

#include "platform/engine/Component.h"

namespace eng {
class UiRect;
}

class Toast : public eng::Cloneable<Toast, eng::Behaviour> {
 public:
  struct AToast {
    std::string msg;
    float time = 1.5f;
  };
  static eng::Ref<Toast> instance;
  eng::UiRect* backgroundTransform = nullptr;
  eng::UiRect* messageTransform = nullptr;
  bool isShowing = false;
  std::deque<AToast> queue;

  void OnCreate() override;
  bool CallMethod(std::string_view name) override;

  void ShowMessage(const std::string& msg, float time = 1.5f);
  void SetEnabled(bool enabled);  // every direct child of the toast object
  void Show(const AToast& aToast);
  void Hide();
  void CompleteHiding();
  void ShowOldestToast();
  void SetMessage(const std::string& msg);
};
