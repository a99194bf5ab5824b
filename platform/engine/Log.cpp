/*
 * Writes each line to stderr, to a log file and to a listener, all held in one shared LogState.
 * The level shortcuts go through Write, and each public call that touches the state takes its
 * mutex first, so lines from different threads don't interleave.
 */
#include "platform/engine/Log.h"

#include <cstdio>
#include <mutex>

namespace eng {
namespace {
struct LogState {
  std::mutex mutex;
  FILE* file = nullptr;
  bool echo = true;
  std::function<void(LogLevel, const std::string&)> listener;
};
LogState& State() {
  static LogState s;
  return s;
}
const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "";
    case LogLevel::Warning:
      return "warning: ";
    case LogLevel::Error:
      return "error: ";
  }
  return "";
}
}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warn(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
  // The listener is copied under the lock and called after it is released. The mutex is not
  // recursive, so a listener that logs or calls SetListener would otherwise deadlock.
  std::function<void(LogLevel, const std::string&)> listener;
  std::string text(line);
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    auto& s = State();
    if (s.echo) std::fprintf(stderr, "%s%s\n", Prefix(level), text.c_str());
    if (s.file) {
      std::fprintf(s.file, "%s%s\n", Prefix(level), text.c_str());
      std::fflush(s.file);
    }
    listener = s.listener;
  }
  if (listener) listener(level, text);
}

void Log::SetFolder(const std::string& dir) {
  std::lock_guard<std::mutex> lock(State().mutex);
  auto& s = State();
  if (s.file) std::fclose(s.file);
  // If the open fails, file is null and Write skips the file copy.
  s.file = std::fopen((dir + "/whirlwood.log").c_str(), "a");
}

void Log::SetEcho(bool echo) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().echo = echo;
}

void Log::SetListener(std::function<void(LogLevel, const std::string&)> listener) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().listener = std::move(listener);
}

}  // namespace eng
