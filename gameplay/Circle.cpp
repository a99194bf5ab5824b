/*
 * Runs one wheel from its first turn to its break-up. OnStart starts the rotation, whose steps
 * chain themselves through tween callbacks, and picks one layout for the apples and pre-stuck
 * knives. OnKnifeHit collects thrown knives in hitedKnife; when their number reaches totalKnife,
 * RelaseAllKnife scatters what is on the wheel and asks GamePlayManager for the next stage.
 */
#include "gameplay/Circle.h"

#include <cmath>

#include "analytics/AnalyticsLog.h"
#include "audio/SoundManager.h"
#include "gameplay/Apple.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/Knife.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/Sprite.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shapes.h"
#include "platform/tween/Tween.h"
#include "state/GameManager.h"

eng::Sprite* Circle::sprite() const { return node()->Get<eng::Sprite>(); }
eng::CircleShape* Circle::shape() const { return node()->Get<eng::CircleShape>(); }

void Circle::OnStart() {
  if (!RandomRotation.empty()) ApplyRotation();
  auto& rnd = engine().random();
  currentLevelndex = rnd.Range(0, static_cast<int>(RandomLevels.size()));
  eng::Log::Info("Current Level" + std::to_string(currentLevelndex));
  if (RandomLevels.empty()) return;  // content validation forbids this; never index past it
  // One draw decides for the whole layout: its apples are placed together or not at all. The
  // knives do not depend on it.
  if (RandomLevels[currentLevelndex].applePosibility > rnd.Value()) SpawnApple();
  SpawnKnife();
}

void Circle::ApplyRotation() {
  if (RandomRotation.empty()) return;
  // The index moves on before it is used, so from its default of 0 a programme of three runs 1, 2,
  // 0, 1. A single entry simply repeats.
  currentRoationIndex = (currentRoationIndex + 1) % static_cast<int>(RandomRotation.size());
  const RotationVariation& turn = RandomRotation[currentRoationIndex];
  // Folds the angle into 0 to 360 so targets do not grow turn after turn: -30 becomes 330, and a
  // turn of 90 then aims at 420.
  float a = std::fmod(node()->localRotation(), 360.0f);
  if (a < 0) a += 360.0f;
  // The wheel may be destroyed before the tween ends, so the callback checks a Ref instead of
  // using this.
  eng::Ref<Circle> self(this);
  engine().tweens().RotateZ(node(), a + turn.z, turn.time).SetCurve(turn.curve).OnComplete([self] {
    if (Circle* c = self.get()) c->ApplyRotation();
  });
}

void Circle::SpawnApple() {
  GamePlayManager* gm = GamePlayManager::instance.get();
  if (!gm || !gm->AppleTemplate) return;
  for (float angle : RandomLevels[currentLevelndex].AppleAngles) {
    eng::Node* apple = engine().Instantiate(gm->AppleTemplate);
    // Parented first, because the position, angle and scale set next are local to the parent.
    apple->SetParent(node(), true);
    setPosInCircle(this, apple, angle, 0.28f, -90.0f);
    apple->SetLocalScale(1.0f);
  }
}

void Circle::SpawnKnife() {
  GamePlayManager* gm = GamePlayManager::instance.get();
  if (!gm || !gm->knifeTemplate) return;
  for (float angle : RandomLevels[currentLevelndex].KnifeAngles) {
    Knife* k = engine().Instantiate(gm->knifeTemplate);
    k->node()->SetParent(node(), true);
    // Marked as already thrown and stuck, but not added to hitedKnife, so it does not count
    // towards totalKnife.
    k->isHitted = true;
    k->isFire = true;
    k->SetShapesEnabled(true);
    setPosInCircle(this, k->node(), angle, 0.12f, 90.0f);
    k->node()->SetLocalScale(0.85f);
  }
}

void Circle::setPosInCircle(Circle* circle, eng::Node* obj, float angle,
                            float spaceBetweenCircleAndObject, float objAngelOffset) {
  // The quarter turn puts 0 at 3 o'clock: angle 0 gives direction (1, 0) and angle 90 gives (0,
  // -1), which makes the angles run clockwise.
  float theta = (angle + 90.0f) * 0.017453292f;
  eng::Vec2 d{std::sin(theta), std::cos(theta)};
  eng::CircleShape* cs = circle->shape();
  float r = cs ? cs->radius : 0.5f;
  eng::Vec3 own = circle->node()->localPosition();
  float dist = r + spaceBetweenCircleAndObject;
  obj->SetLocalPosition({own.x + d.x * dist, own.y + d.y * dist, 0});
  // Reduces to objAngelOffset - angle, so the object turns with its place on the rim: at angle 30
  // a knife (offset 90) gets 60 and an apple (offset -90) gets -120.
  obj->SetLocalRotation(90.0f - (angle + 90.0f) + objAngelOffset);
}

void Circle::OnKnifeHit(Knife* k) {
  if (k->rb) {
    k->rb->SetKinematic(true);
    k->rb->SetVelocity({0, 0});
  }
  k->node()->SetParent(node(), true);
  k->isHitted = true;
  // Added before the count is compared, so the size includes this knife: with totalKnife at 5,
  // hits 1 to 4 splash and the fifth breaks the wheel.
  hitedKnife.emplace_back(k);
  playParticle(k->node()->position(), hitParticle);
  engine().tweens().LocalMoveY(node(), 0.1f, 0.05f).SetYoyoLoops(2);
  GamePlayManager* gm = GamePlayManager::instance.get();
  if (static_cast<int>(hitedKnife.size()) < totalKnife) {
    if (gm) playParticle(gm->circleSpawnPoint->position(), splashParticle);
    SoundManager::PlaySingleIfAny(woodHitSfx, 1.0f);
  } else if (!GameManager::isGameOver) {
    // Reached when the last knife is in and the run is not over; after a game over the wheel stays
    // whole.
    StartRoutine(RelaseAllKnife());
    SoundManager::PlaySingleIfAny(LasthitSfx, 1.0f);
    std::string stage = std::to_string(GameManager::Stage());
    AnalyticsLog::ShowLog(Logs::StageComplete, {stage});
    AnalyticsLog::ShowLog(Logs::StageCompleteProgression, {stage});
  }
  GameManager::score(GameManager::score() + 1);
}

void Circle::playParticle(eng::Vec3 pos, eng::Node* effect) {
  if (!effect) return;
  eng::Node* copy = engine().Instantiate(effect, pos, 0.0f);
  if (auto* fx = copy->Get<eng::ParticleEffect>()) fx->Play();
}

eng::Routine Circle::RelaseAllKnife() {
  // Ends the running turn first; its completion would otherwise start another on a wheel that is
  // breaking up.
  engine().tweens().Cancel(node());
  int s = GameManager::Stage();
  // Ordinary wheels change burst by the last digit of the stage: 12 uses the wood one, 17 the blue
  // one. Bosses use the wood one at any stage.
  eng::Node* burst = (isBoss || s % 10 < 5) ? WoodSplatParticle : BlueWoodSplatParticle;
  playParticle(node()->position(), burst);
  eng::Sprite* wheelSprite = sprite();
  if (wheelSprite) wheelSprite->SetEnabled(false);
  co_await eng::WaitSeconds(0.02);

  auto& rnd = engine().random();
  int order = wheelSprite ? wheelSprite->sortingOrder + 1 : 1;
  // Works on a copy of the list, so removing a child inside the loop cannot upset the iteration.
  std::vector<eng::Node*> children = node()->children();
  for (eng::Node* child : children) {
    if (child->CompareTag("Knife")) {
      Knife* k = child->Get<Knife>();
      if (!k) continue;
      k->SetShapesEnabled(false);
      if (!k->rb) k->rb = child->GetInChildren<eng::Body>(true);
      if (eng::Body* rb = k->rb) {
        rb->SetKinematic(false);
        rb->SetGravityScale(2.5f);
        rb->SetFreezeRotation(false);
        rb->SetAngularVelocity(rnd.Range(-20.0f, 20.0f) * 35.0f);
        float x = rnd.Range(-10.0f, 10.0f);
        // The upward part is positive throughout, so pieces are thrown up before gravity takes
        // them down.
        float y = rnd.Range(3.0f, 10.0f);
        rb->AddImpulse({x, y});
      }
      if (eng::Sprite* ks = k->sprite()) ks->sortingOrder = order;
      k->DestroyMe();
    } else if (child->CompareTag("Apple")) {
      // Apples that were hit have left the wheel's children, so these are the ones still on the
      // rim.
      Apple* a = child->Get<Apple>();
      if (!a) continue;
      if (eng::Body* rb = a->rb) {
        rb->SetKinematic(false);
        rb->SetGravityScale(2.5f);
        rb->SetFreezeRotation(false);
        rb->SetAngularVelocity(rnd.Range(-20.0f, 20.0f) * 35.0f);
        float x = rnd.Range(-6.0f, 6.0f);
        float y = rnd.Range(3.0f, 10.0f);
        rb->AddImpulse({x, y});
      }
      if (auto* cs = child->GetInChildren<eng::CircleShape>(true)) cs->SetEnabled(false);
      if (a->Sprite) a->Sprite->sortingOrder = order;
    }
  }
  if (eng::CircleShape* cs = shape()) cs->SetEnabled(false);
  // Gives the pieces time to fall, since NextLevel destroys the wheel. The manager is looked up
  // after the wait because it may be gone by then.
  co_await eng::WaitSeconds(1.5);
  if (GamePlayManager* gm = GamePlayManager::instance.get()) gm->NextLevel();
}

void Circle::destroyMeAndAllKnives() {
  for (auto& k : hitedKnife)
    if (Knife* knife = k.get()) engine().Destroy(knife->node());
  engine().Destroy(node());
}
