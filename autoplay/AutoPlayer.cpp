#include "autoplay/AutoPlayer.h"

#include <algorithm>
#include <cmath>

#include "gameplay/Circle.h"
#include "gameplay/Knife.h"
#include "platform/gfx/Sprite.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shapes.h"
#include "platform/ui/Ui.h"

namespace {

float Wrap180(float d) {
  d = std::fmod(d + 180.0f, 360.0f);
  if (d < 0) d += 360.0f;
  return d - 180.0f;
}

eng::Node* ActiveNode(eng::Engine& e, const char* name) {
  eng::Node* n = e.FindByName(name);
  return n && n->activeInHierarchy() ? n : nullptr;
}

}  // namespace

AutoPlayer::AutoPlayer(eng::Engine& engine, Settings settings)
    : engine_(engine), settings_(settings) {}

eng::Vec2 AutoPlayer::tapPoint() const {
  eng::Vec2 px = engine_.screenPixels();
  return {px.x * 0.5f, px.y * 0.45f};
}

void AutoPlayer::Step() {
  BeforeFrame();
  engine_.Frame(1.0 / 60.0);
}

void AutoPlayer::BeforeFrame() {
  eng::InputState& in = engine_.input();
  if (release_) {
    in.ReleasePointer(in.pointerPos);
    release_ = false;
    return;
  }
  auto press = [&](eng::Vec2 at) {
    in.PressPointer(at);
    release_ = true;
    ++taps_;
  };
  auto pressButton = [&](eng::Node* button) {
    if (!button) return false;
    auto* r = button->Get<eng::UiRect>();
    if (!r) return false;
    eng::Rect s = r->ScreenRect();
    press({s.x + s.w * 0.5f, s.y + s.h * 0.5f});
    return true;
  };

  // The video overlay: close it once the reward is in.
  if (eng::Node* video = ActiveNode(engine_, "RewardedVideo")) {
    auto* label = video->Find("Countdown") ? video->Find("Countdown")->Get<eng::UiText>() : nullptr;
    if (label && label->text.rfind("Reward earned", 0) == 0) pressButton(video->Find("Close"));
    return;
  }
  if (eng::Node* offer = ActiveNode(engine_, "ContinueOffer")) {
    if (settings_.pressContinue) pressButton(offer->Find("Panel/Watch"));
    return;
  }
  if (ActiveNode(engine_, "GameOver")) {
    if (eng::Node* over = ActiveNode(engine_, "GameOver")) pressButton(over->Find("Panel/Restart"));
    return;
  }
  if (ShouldThrow()) press(tapPoint());
}

bool AutoPlayer::ShouldThrow() {
  eng::Node* spawn = engine_.FindByName("KnifeSpawnPoint");
  eng::Node* anchor = engine_.FindByName("CircleSpawnPoint");
  if (!spawn || !anchor) return false;

  Circle* wheel = nullptr;
  for (eng::Node* c : anchor->children())
    if (c->CompareTag("Wood") && c->activeInHierarchy())
      if (auto* circle = c->Get<Circle>()) wheel = circle;
  if (!wheel) {
    haveLast_ = false;
    return false;
  }
  eng::Node* w = wheel->node();
  // Track how fast the wheel turns, as a player would by watching it.
  float angle = w->rotation();
  if (haveLast_ && lastWheel_ == w->id()) {
    float dt = engine_.time().deltaTime > 0 ? engine_.time().deltaTime : 1.0f / 60.0f;
    float measured = Wrap180(angle - lastAngle_) / dt;
    alpha_ = (measured - omega_) / dt;
    omega_ = measured;
  } else {
    omega_ = 0;
    alpha_ = 0;
  }
  haveLast_ = true;
  lastAngle_ = angle;
  lastWheel_ = w->id();
  // A wheel still bouncing into place changes size under the knife: wait for it to settle.
  float scale = w->localScale().x;
  bool settling = std::fabs(scale - lastScale_) > 1e-4f;
  lastScale_ = scale;
  if (settling) return false;

  auto* sprite = w->Get<eng::Sprite>();
  auto* rim = w->Get<eng::CircleShape>();
  if (!sprite || !sprite->enabled() || !rim || !rim->enabled()) return false;

  Knife* waiting = nullptr;
  for (eng::Node* c : spawn->children())
    if (auto* k = c->Get<Knife>(); k && !k->isFire) waiting = k;
  if (!waiting) return false;
  eng::Node* kn = waiting->node();
  if (std::fabs(kn->localPosition().y) > 0.02f) return false;  // still sliding in

  float radius = rim->radius * w->lossyScale().x;
  eng::Sprite* ks = waiting->sprite();
  float knifeH = ks ? ks->Bounds().Size().y : 1.0f;
  float mass = waiting->rb ? waiting->rb->mass() : 1.0f;
  float speed = waiting->speed / (mass > 0 ? mass : 1.0f);
  float tipY = kn->position().y + knifeH * 0.5f;
  float distance = (w->position().y - radius) - tipY + knifeH * 0.27f;
  // The press is seen in the next frame and the knife starts moving with the physics step of
  // the frame after it.
  float flight = distance / speed + (settings_.reactionFrames - 0.5f) / 60.0f;
  // Turns are eased: allow for the speed changing over the flight, but do not trust a
  // one-frame jump (a new turn starting) too far.
  float accel = std::clamp(alpha_, -3000.0f, 3000.0f);
  float predicted = angle + omega_ * flight + 0.5f * accel * flight * flight;
  float steady = angle + omega_ * flight;

  // How far from the impact point (6 o'clock) the nearest object with the tag will be.
  // Both guesses (the speed held, or changing as it just did) must find free wood.
  auto nearestOf = [&](const char* tag) {
    float nearest = 180;
    for (eng::Node* c : w->children()) {
      if (!c->CompareTag(tag)) continue;
      eng::Vec3 p = c->localPosition();
      float local = std::atan2(p.y, p.x) * eng::kRadToDeg;
      nearest = std::min(nearest, std::fabs(Wrap180(local + predicted + 90.0f)));
      nearest = std::min(nearest, std::fabs(Wrap180(local + steady + 90.0f)));
    }
    return nearest;
  };
  float knife = nearestOf("Knife");
  // Aiming waits for the frame closest to a dead-centre hit.
  float window = std::max(1.0f, std::fabs(omega_) / 60.0f * 0.6f);
  if (aimAtKnives_) return knife < window;
  if (aimAtApples_) return knife > settings_.marginDeg && nearestOf("Apple") < window;
  return knife > settings_.marginDeg;
}
