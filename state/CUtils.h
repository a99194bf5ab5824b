#pragma once
// Typed preference helpers (booleans, real numbers as text), action cool-down clocks, and
// scene loading.
#include <string>

class CUtils {
 public:
  static void SetBool(const std::string& key, bool value);
  static bool GetBool(const std::string& key, bool defaultValue);

  // Shortest text that reads back as exactly the same number ("C" number format).
  static std::string DoubleToString(double target);
  // 0 for an empty string; text that is not a number reads as 0 too (and is logged).
  static double StringToDouble(const std::string& target);
  static void SetDouble(const std::string& key, double value);
  // The stored number, or defaultValue when absent or unreadable.
  static double GetDouble(const std::string& key, double defaultValue);
  static double GetDouble(const std::string& key) { return GetDouble(key, 0); }

  // Seconds (days, milliseconds) from 1970-01-01 00:00:00 to now, on the local wall clock.
  static double GetCurrentTime();
  static double GetCurrentTimeInDays();
  static double GetCurrentTimeInMills();

  static void SetActionTime(const std::string& action);
  static void SetActionTime(const std::string& action, double time);
  static double GetActionTime(const std::string& action);
  static double GetActionDeltaTime(const std::string& action);
  static bool IsActionAvailable(const std::string& action, int time, bool availableFirstTime);

  static void LoadScene(int sceneIndex, bool useScreenFader);
  static void ReloadScene(bool useScreenFader);

 private:
  static bool TryParseDouble(const std::string& text, double& out);
};
