/*
 * Holds the run state in static fields and passes persisted values straight through to the
 * preference store. Setters that have a label on screen also refresh it, if its owner is alive.
 * The gift clock compares a stored file time with now, and the screen measures come from the main
 * camera.
 */
#include "state/GameManager.h"

#include <cerrno>
#include <cstdlib>

#include "gameplay/GamePlayManager.h"
#include "menus/GeneralFunction.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/storage/PrefStore.h"

bool GameManager::isGameOver = false;
eng::Ref<Knife> GameManager::selectedKnifeTemplate;
int GameManager::_score = 0;
int GameManager::_stage = 0;

namespace {
eng::PrefStore& Prefs() { return eng::Engine::Current().prefs(); }

void RefreshHud() {
  // Without a live stage controller this does nothing, so score and stage can be set from
  // anywhere.
  if (GamePlayManager* gm = GamePlayManager::instance.get()) gm->UpdateLable();
}
}  // namespace

void GameManager::score(int value) {
  _score = value;
  RefreshHud();
}

void GameManager::Stage(int value) {
  _stage = value;
  RefreshHud();
}

int GameManager::HighScore() { return Prefs().GetInt(kHighScoreKey, 0); }
void GameManager::HighScore(int value) { Prefs().SetInt(kHighScoreKey, value); }

int GameManager::Apple() { return Prefs().GetInt(kAppleKey, 0); }
void GameManager::Apple(int value) {
  Prefs().SetInt(kAppleKey, value);
  if (GeneralFunction* gf = GeneralFunction::intance.get())
    gf->SetAppleText(std::to_string(Apple()));
}

bool GameManager::HasPlayed() { return Prefs().GetInt(kHasPlayedKey, 0) != 0; }
void GameManager::HasPlayed(bool value) { Prefs().SetInt(kHasPlayedKey, value ? 1 : 0); }

int GameManager::SelectedKnifeIndex() { return Prefs().GetInt(kSelectedKnifeKey, 0); }
void GameManager::SelectedKnifeIndex(int value) { Prefs().SetInt(kSelectedKnifeKey, value); }

// Sound defaults to 1, so it is on until a setting is stored.
bool GameManager::Sound() { return Prefs().GetInt(kSoundKey, 1) == 1; }
void GameManager::Sound(bool value) { Prefs().SetInt(kSoundKey, value ? 1 : 0); }

bool GameManager::Vibration() { return Prefs().GetInt(kVibrationKey, 1) == 1; }
void GameManager::Vibration(bool value) { Prefs().SetInt(kVibrationKey, value ? 1 : 0); }

DateTime GameManager::NextGiftTime() {
  DateTime now = DateTime::Now();
  std::string fallback = std::to_string(now.ToFileTime());
  // With no stored time the fallback is now, which leaves no wait for the gift.
  std::string text = Prefs().GetString(kNextGiftKey, fallback);
  // Only the setter writes this key, but a hand-edited or damaged save must not lock the
  // gift away: anything unreadable counts as "now" (gift available).
  errno = 0;
  char* end = nullptr;
  long long count = std::strtoll(text.c_str(), &end, 10);
  // The digits must reach the end of the text, so "12x" fails, and errno catches a number too
  // large for long long.
  bool parsed = !text.empty() && end && *end == '\0' && errno == 0;
  if (!parsed || count < 0 || count > DateTime::kMaxFileTime) {
    eng::Log::Warn("LastBonusTime holds an unreadable value \"" + text + "\"; using now");
    return now;
  }
  return DateTime::FromFileTime(count);
}

void GameManager::NextGiftTime(DateTime value) {
  Prefs().SetString(kNextGiftKey, std::to_string(value.ToFileTime()));
}

// Positive while the gift is still to come, zero or negative once it is due.
TimeSpan GameManager::RemendingTimeSpanForGift() { return NextGiftTime() - DateTime::Now(); }

bool GameManager::GiftAvalible() { return RemendingTimeSpanForGift().TotalSeconds() <= 0; }

float GameManager::ScreenHeight() {
  if (!eng::Engine::HasCurrent()) return 0;
  eng::Camera* cam = eng::Engine::Current().mainCamera();
  return cam ? cam->orthographicSize * 2 : 0;
}

float GameManager::ScreenWidth() {
  if (!eng::Engine::HasCurrent()) return 0;
  auto& e = eng::Engine::Current();
  eng::Camera* cam = e.mainCamera();
  if (!cam) return 0;
  // The play area is letterboxed to 9:16 inside the window, so its pixels set the aspect.
  eng::Vec2 px = e.screenPixels();
  float h = px.y, w = px.y * 9.0f / 16.0f;
  // A window narrower than 9:16 is bounded by its width: 1000 by 1920 pixels would need 1080
  // across, so the area becomes 1000 by about 1778.
  if (w > px.x) {
    w = px.x;
    h = px.x * 16.0f / 9.0f;
  }
  // Scales world height by the area's aspect: a camera size of 5 gives height 10 and width 5.625.
  // An empty window yields 0 instead of a division by zero.
  return h > 0 ? ScreenHeight() / h * w : 0;
}
