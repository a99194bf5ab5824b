/*
 * Stores booleans and real numbers in the engine's preference store, times actions against the
 * clock, and loads scenes. Doubles travel as text through DoubleToString and TryParseDouble, which
 * must stay exact inverses for stored values to survive. Action times are such doubles, kept in
 * seconds under the action's name plus "_time".
 */
#include "state/CUtils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "menus/ScreenFader.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/storage/PrefStore.h"

namespace {
eng::PrefStore& Prefs() { return eng::Engine::Current().prefs(); }
std::string TimeKey(const std::string& action) { return action + "_time"; }
}  // namespace

void CUtils::SetBool(const std::string& key, bool value) { Prefs().SetInt(key, value ? 1 : 0); }

bool CUtils::GetBool(const std::string& key, bool defaultValue) {
  // Only a stored 1 is true; another number, such as 2, reads as false.
  return Prefs().GetInt(key, defaultValue ? 1 : 0) == 1;
}

std::string CUtils::DoubleToString(double target) {
  if (std::isnan(target)) return "NaN";
  if (std::isinf(target)) return target > 0 ? "Infinity" : "-Infinity";
  char buf[40];
  // Tries few digits first and stops at the first text that reads back equal. Seventeen
  // significant digits are enough for a double, so the loop ends with an exact text at the latest
  // there.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, target);
    if (std::strtod(buf, nullptr) == target) break;
  }
  // %g puts whole numbers past its precision in exponent form ("1e+02" for 100); the plain
  // digits are shorter then.
  if (std::strchr(buf, 'e') && std::fabs(target) < 1e17) {
    char whole[40];
    std::snprintf(whole, sizeof whole, "%.0f", target);
    // For 100, "100" beats "1e+02". For 1e16 the 17 digits lose to "1e+16", and for 1e-07 the text
    // "0" fails the read-back test.
    if (std::strlen(whole) <= std::strlen(buf) && std::strtod(whole, nullptr) == target)
      return whole;
  }
  return buf;
}

bool CUtils::TryParseDouble(const std::string& text, double& out) {
  if (text == "NaN") {
    out = NAN;
    return true;
  }
  if (text == "Infinity" || text == "-Infinity") {
    out = text[0] == '-' ? -INFINITY : INFINITY;
    return true;
  }
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12abc" is refused instead of read as
  // 12.
  if (!end || *end != '\0') return false;
  out = v;
  return true;
}

double CUtils::StringToDouble(const std::string& target) {
  if (target.empty()) return 0;
  double v = 0;
  if (!TryParseDouble(target, v)) {
    eng::Log::Warn("not a number: \"" + target + "\"");
    return 0;
  }
  return v;
}

void CUtils::SetDouble(const std::string& key, double value) {
  Prefs().SetString(key, DoubleToString(value));
}

double CUtils::GetDouble(const std::string& key, double defaultValue) {
  std::string text = Prefs().GetString(key, DoubleToString(defaultValue));
  // Empty stored text counts as 0, as in StringToDouble, and not as the default.
  if (text.empty()) return 0;
  double v = 0;
  if (!TryParseDouble(text, v)) {
    eng::Log::Warn("preference " + key + " holds \"" + text +
                   "\", not a number; using the default");
    return defaultValue;
  }
  return v;
}

double CUtils::GetCurrentTime() {
  return static_cast<double>(eng::Engine::Current().clock().LocalMicros()) * 1e-6;
}
double CUtils::GetCurrentTimeInDays() { return GetCurrentTime() / 86400.0; }
double CUtils::GetCurrentTimeInMills() { return GetCurrentTime() * 1000.0; }

void CUtils::SetActionTime(const std::string& action) { SetActionTime(action, GetCurrentTime()); }
void CUtils::SetActionTime(const std::string& action, double time) {
  SetDouble(TimeKey(action), time);
}
double CUtils::GetActionTime(const std::string& action) { return GetDouble(TimeKey(action)); }

double CUtils::GetActionDeltaTime(const std::string& action) {
  double stored = GetActionTime(action);
  // A stored 0 stands for an action that was never timed, so it yields no elapsed time.
  if (stored == 0) return 0;
  return GetCurrentTime() - stored;
}

bool CUtils::IsActionAvailable(const std::string& action, int time, bool availableFirstTime) {
  if (Prefs().HasKey(TimeKey(action))) {
    double elapsed = GetCurrentTime() - GetActionTime(action);
    // Truncate toward zero to whole seconds, saturating instead of overflowing.
    double t = std::trunc(elapsed);
    // Casting a double outside the int range is undefined, hence the clamping before the cast.
    int whole = t >= 2147483647.0    ? 2147483647
                : t <= -2147483648.0 ? -2147483647 - 1
                                     : static_cast<int>(t);
    // With a time of 10, 9.9 elapsed seconds truncate to 9 and the action stays unavailable.
    return whole >= time;
  }
  if (availableFirstTime) return true;
  // The first query starts the cool-down. A successful query does not restart it; SetActionTime
  // has to be called for that.
  SetActionTime(action);
  return false;
}

void CUtils::LoadScene(int sceneIndex, bool useScreenFader) {
  if (useScreenFader) {
    if (ScreenFader* fader = ScreenFader::instance.get()) {
      fader->GotoScene(sceneIndex);
      return;
    }
    eng::Log::Warn("no screen fader in this scene; loading without a fade");
  }
  eng::Engine::Current().LoadScene(sceneIndex);
}

void CUtils::ReloadScene(bool useScreenFader) {
  LoadScene(eng::Engine::Current().activeSceneIndex(), useScreenFader);
}
