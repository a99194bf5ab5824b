/*
 * Pays one apple when a knife touches it, then takes the apple off the wheel and leaves its node
 * alive for three seconds so the splat can play out.
 */
#include "gameplay/Apple.h"

#include "audio/SoundManager.h"
#include "platform/engine/Engine.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/Sprite.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shapes.h"
#include "state/GameManager.h"

void Apple::OnCreate() {
  // References into the apple's own tree are looked up here, not copied from the template.
  splatApple = node()->GetInChildren<eng::ParticleEffect>(true);
  Sprite = node()->GetInChildren<eng::Sprite>(true);
}

void Apple::OnStart() {
  rb = node()->GetInChildren<eng::Body>(true);
  // Kinematic while it rides the wheel; Circle::RelaseAllKnife switches this off through rb to
  // fling the apple away.
  if (rb) rb->SetKinematic(true);
}

void Apple::OnTriggerEnter(eng::Node& other) {
  if (!other.CompareTag("Knife")) return;
  SoundManager::PlaySingleIfAny(appleHitSfx, 1.0f);
  GameManager::Apple(GameManager::Apple() + 1);
  node()->SetParent(nullptr, true);
  if (auto* cs = node()->GetInChildren<eng::CircleShape>(true)) cs->SetEnabled(false);
  if (Sprite) Sprite->SetEnabled(false);
  if (splatApple) splatApple->Play();
  engine().Destroy(node(), 3.0);
}
