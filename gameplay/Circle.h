#pragma once
// The turning target wheel of a stage: its rotation programme, its layouts of apples and
// pre-stuck knives, and what happens when knives strike it.
#include <vector>

#include "audio/Clip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"
#include "platform/tween/Curve.h"

class Knife;
namespace eng {
class Sprite;
class CircleShape;
}  // namespace eng

// One turn of the rotation programme.
struct RotationVariation {
  float time = 0;  // seconds
  float z = 0;     // degrees added to the wheel's angle (positive: counter-clockwise)
  eng::Curve curve;
};

// Where apples and pre-stuck knives sit on the rim.
struct LevelVariation {
  float applePosibility = 0.5f;    // chance 0..1 that the apples are placed
  std::vector<float> AppleAngles;  // degrees: 0 = 3 o'clock, clockwise
  std::vector<float> KnifeAngles;
};

class Circle : public eng::Cloneable<Circle, eng::Behaviour> {
 public:
  int totalKnife = 5;
  std::vector<RotationVariation> RandomRotation;
  std::vector<LevelVariation> RandomLevels;
  eng::Node* hitParticle = nullptr;  // effect templates
  eng::Node* splashParticle = nullptr;
  bool isBoss = false;
  eng::Node* WoodSplatParticle = nullptr;
  eng::Node* BlueWoodSplatParticle = nullptr;
  std::vector<eng::Ref<Knife>> hitedKnife;  // thrown knives stuck here, in order
  ClipRef woodHitSfx;
  ClipRef LasthitSfx;
  int currentRoationIndex = 0;
  int currentLevelndex = 0;

  void OnStart() override;

  void ApplyRotation();
  void SpawnApple();
  void SpawnKnife();
  void setPosInCircle(Circle* circle, eng::Node* obj, float angle,
                      float spaceBetweenCircleAndObject, float objAngelOffset);
  void OnKnifeHit(Knife* k);
  void playParticle(eng::Vec3 pos, eng::Node* effect);
  eng::Routine RelaseAllKnife();
  void destroyMeAndAllKnives();

  eng::Sprite* sprite() const;
  eng::CircleShape* shape() const;
};
