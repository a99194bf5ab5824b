/*
 * Shows queued messages one by one in a banner. ShowMessage queues and tries to show; Show arms a
 * delayed Hide, Hide arms CompleteHiding, and that frees the banner and pulls the next message.
 * isShowing stays true through the whole cycle, so requests made meanwhile wait in the queue.
 */
#include "ui/Toast.h"

#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"
#include "ui/Timer.h"

eng::Ref<Toast> Toast::instance;

void Toast::OnCreate() {
  instance = this;
  SetEnabled(false);
}

bool Toast::CallMethod(std::string_view name) {
  if (name == "Hide") {
    Hide();
    return true;
  }
  if (name == "CompleteHiding") {
    CompleteHiding();
    return true;
  }
  return Behaviour::CallMethod(name);
}

void Toast::ShowMessage(const std::string& msg, float time) {
  queue.push_back({msg, time});
  ShowOldestToast();
}

void Toast::SetEnabled(bool enabled) {
  for (eng::Node* child : node()->children()) child->SetActive(enabled);
}

void Toast::ShowOldestToast() {
  if (queue.empty() || isShowing) return;
  // Copied, because pop_front destroys the queue's element before Show reads it.
  AToast next = queue.front();
  queue.pop_front();
  Show(next);
}

void Toast::Show(const AToast& aToast) {
  SetMessage(aToast.msg);
  SetEnabled(true);
  if (auto* anim = node()->Get<eng::Animator>()) anim->SetBool("show", true);
  Invoke("Hide", aToast.time);
  isShowing = true;
}

void Toast::SetMessage(const std::string& msg) {
  eng::UiText* label = messageTransform ? messageTransform->node()->Get<eng::UiText>() : nullptr;
  if (label) label->SetText(msg);
  // The label's preferred width is only right once its layout has been redone next frame.
  eng::Ref<Toast> self(this);
  Timer::Schedule(this, 0, [self] {
    Toast* t = self.get();
    if (!t || !t->messageTransform || !t->backgroundTransform) return;
    auto* text = t->messageTransform->node()->Get<eng::UiText>();
    float w = text ? text->PreferredWidth() : 0;
    t->backgroundTransform->sizeDelta.x = w + 30;
  });
}

void Toast::Hide() {
  if (auto* anim = node()->Get<eng::Animator>()) anim->SetBool("show", false);
  // The children stay active for this second, so a toast shown for 1.5 holds the banner for about
  // 2.5 seconds.
  Invoke("CompleteHiding", 1.0);
}

void Toast::CompleteHiding() {
  SetEnabled(false);
  // Must be cleared before ShowOldestToast, which returns at once while it is set.
  isShowing = false;
  ShowOldestToast();
}
