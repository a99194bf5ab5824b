// What the page (and the browser tests) can read of the running game: a JSON snapshot of the
// state a player sees, and the analytics events sent so far.
#include <emscripten/emscripten.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "gameplay/Circle.h"
#include "gameplay/GamePlayManager.h"
#include "platform/engine/Engine.h"
#include "platform/services/LocalAnalytics.h"
#include "state/GameManager.h"

namespace {
// These own the text behind the returned pointers. A pointer stays good until the next call of the
// same function, so the page must copy the text before then and must not free it.
std::string g_state, g_events;

bool Active(eng::Node* n) { return n && n->activeInHierarchy(); }
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* whirlwood_state_json() {
  nlohmann::json j;
  // Without an engine the scene and time keys are absent, as are apples and best below; stage,
  // score, isGameOver and lives are written either way.
  if (eng::Engine::HasCurrent()) {
    auto& e = eng::Engine::Current();
    j["scene"] = e.activeSceneName();
    j["time"] = e.time().time;
  }
  j["stage"] = GameManager::Stage();
  j["score"] = GameManager::score();
  j["isGameOver"] = GameManager::isGameOver;
  j["lives"] = GamePlayManager::lives;
  if (eng::Engine::HasCurrent()) {
    j["apples"] = GameManager::Apple();
    j["best"] = GameManager::HighScore();
  }
  // Both flags start as false, so the page finds these keys even when no manager exists.
  bool offer = false, over = false;
  if (GamePlayManager* gm = GamePlayManager::instance.get()) {
    offer = Active(gm->adsShowView);
    over = Active(gm->gameOverView);
    // The wheel keys appear only while a wheel exists, so a reader has to allow for their absence
    // between wheels.
    if (Circle* c = gm->currentCircle.get()) {
      j["knivesStuck"] = c->hitedKnife.size();
      j["knifeBudget"] = c->totalKnife;
      j["wheelAngle"] = c->node()->rotation();
    }
  }
  j["offerOpen"] = offer;
  j["gameOverOpen"] = over;
  g_state = j.dump();
  return g_state.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* whirlwood_events_json() {
  nlohmann::json list = nlohmann::json::array();
  // With no analytics, or another kind of service, the cast gives null and the result is an empty
  // array. A record that cannot be parsed does not throw.
  if (auto* a = dynamic_cast<eng::LocalAnalytics*>(eng::CurrentAnalytics()))
    for (auto& r : a->records()) list.push_back(nlohmann::json::parse(r.json, nullptr, false));
  g_events = list.dump();
  return g_events.c_str();
}

}  // extern "C"
