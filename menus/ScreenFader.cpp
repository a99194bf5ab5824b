#include "menus/ScreenFader.h"

#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "state/CUtils.h"
#include "ui/Timer.h"

eng::Ref<ScreenFader> ScreenFader::instance;

void ScreenFader::OnCreate() {
  instance = this;
  // The full-screen image is the fader's own child; look it up in this copy.
  if (!image || image->isTemplate()) image = node()->FindChild("Image");
}

void ScreenFader::OnEnable() {
  eng::Ref<ScreenFader> self(this);
  listener_ = engine().AddSceneLoadedListener([self](int, const std::string&) {
    if (ScreenFader* f = self.get()) f->OnSceneLoaded();
  });
}

void ScreenFader::OnDisable() {
  if (listener_) engine().RemoveSceneLoadedListener(listener_);
  listener_ = 0;
}

void ScreenFader::FadeOut(std::function<void()> onComplete) {
  if (auto* anim = node()->Get<eng::Animator>()) anim->SetTrigger("fade_out");
  if (image) image->SetActive(true);
  Timer::Schedule(this, DURATION, [onComplete] {
    if (onComplete) onComplete();
  });
}

void ScreenFader::FadeIn(std::function<void()> onComplete) {
  if (auto* anim = node()->Get<eng::Animator>()) anim->SetTrigger("fade_in");
  eng::Ref<ScreenFader> self(this);
  Timer::Schedule(this, DURATION, [self, onComplete] {
    if (ScreenFader* f = self.get(); f && f->image) f->image->SetActive(false);
    if (onComplete) onComplete();
  });
}

void ScreenFader::GotoScene(int sceneIndex) {
  FadeOut([sceneIndex] { CUtils::LoadScene(sceneIndex, false); });
}

void ScreenFader::OnSceneLoaded() {
  auto* anim = node()->Get<eng::Animator>();
  if (anim && anim->CurrentStateName() == "ScreenFader_Out") FadeIn();
}
