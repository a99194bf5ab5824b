#include "gameplay/Knife.h"

#include "analytics/AnalyticsLog.h"
#include "audio/SoundManager.h"
#include "gameplay/Circle.h"
#include "gameplay/GamePlayManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/gfx/Sprite.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shapes.h"
#include "state/GameManager.h"

eng::Body* Knife::FindBody() const { return node()->GetInChildren<eng::Body>(true); }

void Knife::OnStart() {
  rb = FindBody();
  if (rb) rb->SetKinematic(true);
}

void Knife::SetShapesEnabled(bool enabled) {
  auto shapes = node()->GetAllInChildren<eng::BoxShape>(true);
  for (size_t i = 0; i < shapes.size() && i < 2; ++i) shapes[i]->SetEnabled(enabled);
}

eng::Sprite* Knife::sprite() const { return node()->GetInChildren<eng::Sprite>(true); }

void Knife::ThrowKnife() {
  if (isFire || GameManager::isGameOver) return;
  if (!rb) rb = FindBody();
  isFire = true;
  SetShapesEnabled(true);
  if (rb) {
    rb->SetKinematic(false);
    rb->AddImpulse({0, speed});
  }
  SoundManager::PlaySingleIfAny(ThrowKnifeSfx, 1.0f);
}

void Knife::OnCollisionBegin(eng::Node& other) {
  // Knife rule: a thrown knife has struck a stuck one.
  if (other.CompareTag("Knife") && !isHitted) {
    Knife* stuck = other.Get<Knife>();
    if (stuck && stuck->isFire && isFire && !GameManager::isGameOver) {
      isHitted = true;
      GameManager::isGameOver = true;
      SetShapesEnabled(false);
      SoundManager::PlaySingleIfAny(knifeHitsfx, 1.0f);
      if (SoundManager* sm = SoundManager::instance.get()) sm->playVibrate();
      if (rb) {
        auto& rnd = engine().random();
        rb->SetFreezeRotation(false);
        rb->SetVelocity({0, 0});
        rb->SetAngularVelocity(rnd.Range(20.0f, 50.0f) * 25.0f);
        rb->AddImpulse({rnd.Range(-5.0f, 5.0f), -30.0f});
      }
      DestroyMe();
      Invoke("gameOver", 0.5);
      std::string stage = std::to_string(GameManager::Stage());
      AnalyticsLog::ShowLog(Logs::DeadAt, {stage});
      AnalyticsLog::ShowLog(Logs::StageFailed, {stage});
      AnalyticsLog::ShowLog(Logs::StageFailedProgression, {stage});
      eng::Log::Info("Game  Over from Knife");
      return;
    }
  }
  // Wheel rule.
  if (other.CompareTag("Wood") && !isHitted && !GameManager::isGameOver) {
    if (Circle* wheel = other.Get<Circle>()) wheel->OnKnifeHit(this);
  }
}

void Knife::DestroyMe() {
  eng::Sprite* s = sprite();
  if (!s) {
    engine().Destroy(node(), 2.0);
    return;
  }
  eng::Ref<eng::Node> self(node());
  eng::FadeSprite(s, 0.0f, 2.0f).OnComplete([self] {
    if (eng::Node* n = self.get()) n->engine().Destroy(n);
  });
}

void Knife::gameOver() {
  if (GamePlayManager* gm = GamePlayManager::instance.get()) gm->GameOver();
}

bool Knife::CallMethod(std::string_view name) {
  if (name == "gameOver") {
    gameOver();
    return true;
  }
  return Behaviour::CallMethod(name);
}
