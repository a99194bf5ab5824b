#pragma once
// The diagnostic log: every line goes to stderr and, once a folder is set, to whirlwood.log there.
// Lines carry no behaviour; tests may capture them to check what the game reported.
#include <functional>
#include <string>
#include <string_view>

namespace eng {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  static void Info(std::string_view line);
  static void Warn(std::string_view line);
  static void Error(std::string_view line);
  static void Write(LogLevel level, std::string_view line);

  // Opens (appends to) <dir>/whirlwood.log. Safe to call again with another folder.
  static void SetFolder(const std::string& dir);
  // Turns the stderr copy on or off (tests keep it quiet).
  static void SetEcho(bool echo);
  // A listener sees every line; used by tests. Pass an empty function to remove it.
  static void SetListener(std::function<void(LogLevel, const std::string&)> listener);
};

}  // namespace eng
