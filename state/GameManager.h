#pragma once
// The game's global state. Run state lives for the program run; persisted values are read
// from and written to the preference store on every access (nothing is cached).
#include <string>

#include "platform/engine/Handle.h"
#include "state/DateTime.h"

class Knife;

class GameManager {
 public:
  // Run state.
  static bool isGameOver;
  static eng::Ref<Knife> selectedKnifeTemplate;  // empty: play uses the default knife
  static int _score;
  static int _stage;

  // score and Stage refresh the HUD of a live stage controller when written.
  static int score() { return _score; }
  static void score(int value);
  static int Stage() { return _stage; }
  static void Stage(int value);

  // Persisted.
  static int HighScore();
  static void HighScore(int value);
  static int Apple();
  static void Apple(int value);  // also refreshes the persistent apple label
  static bool HasPlayed();
  static void HasPlayed(bool value);
  static int SelectedKnifeIndex();
  static void SelectedKnifeIndex(int value);
  static bool Sound();
  static void Sound(bool value);
  static bool Vibration();
  static void Vibration(bool value);
  static DateTime NextGiftTime();
  static void NextGiftTime(DateTime value);

  // Derived.
  static TimeSpan RemendingTimeSpanForGift();
  static bool GiftAvalible();
  static float ScreenHeight();  // visible world height: twice the main camera's size
  static float ScreenWidth();

  static constexpr const char* kHighScoreKey = "Player's HighScore";
  static constexpr const char* kAppleKey = "Player's Apple";
  static constexpr const char* kHasPlayedKey = "HasPlayedBefore";
  static constexpr const char* kSelectedKnifeKey = "SelectedKnifeIndex";
  static constexpr const char* kSoundKey = "GameSound";
  static constexpr const char* kVibrationKey = "GameVibration";
  static constexpr const char* kNextGiftKey = "LastBonusTime";
};
