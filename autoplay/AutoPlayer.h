#pragma once
// A player that plays the real game scene by watching it and tapping. It reads what a player
// sees (the wheel's angle and how fast it turns, where stuck knives and the waiting knife
// are) and taps when the knife's path will meet free wood. It never calls into the game.
#include <vector>

#include "platform/engine/Engine.h"

class AutoPlayer {
 public:
  struct Settings {
    float marginDeg = 11;       // free wood needed on each side of the impact point
    float reactionFrames = 1;   // the tap lands this many frames after the decision
    bool pressContinue = true;  // watch the video on the continue offer
  };

  explicit AutoPlayer(eng::Engine& engine) : AutoPlayer(engine, Settings{}) {}
  AutoPlayer(eng::Engine& engine, Settings settings);

  // Call before each engine frame: looks at the scene and maybe presses the pointer.
  void BeforeFrame();
  // Steps the engine one frame (1/60 s) with the player at the controls.
  void Step();
  // Steps until `done` returns true or `seconds` of game time pass; true if done.
  template <class F>
  bool RunUntil(F done, double seconds) {
    double end = engine_.time().time + seconds;
    while (engine_.time().time < end) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  int taps() const { return taps_; }
  // Deliberately throws at a stuck knife (to fail), or through an apple (to collect it).
  void AimAtKnives(bool aim) { aimAtKnives_ = aim; }
  void AimAtApples(bool aim) { aimAtApples_ = aim; }
  // Where the player presses (screen pixels); the middle of the play area by default.
  eng::Vec2 tapPoint() const;

 private:
  bool ShouldThrow();

  eng::Engine& engine_;
  Settings settings_;
  bool release_ = false;
  bool aimAtKnives_ = false;
  bool aimAtApples_ = false;
  int taps_ = 0;
  bool haveLast_ = false;
  float lastAngle_ = 0;
  float lastScale_ = 0;
  float omega_ = 0;  // degrees per second
  float alpha_ = 0;  // degrees per second squared
  unsigned long long lastWheel_ = 0;
};
