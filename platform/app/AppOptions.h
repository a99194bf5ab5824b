#pragma once
// The game's command line: where data goes, the random seed, and the scripted headless runs
// used for screenshots and smoke tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace eng {

// A scripted input at a game time: a tap (press on one frame, release on the next) or a back
// key press.
struct ScriptedInput {
  enum class Kind { Tap, Back };
  Kind kind = Kind::Tap;
  double time = 0;               // game seconds
  std::optional<Vec2> position;  // output pixels; none: the centre of the screen
  constexpr bool operator==(const ScriptedInput&) const = default;
};

struct AppOptions {
  bool help = false;
  std::string dataDir;  // empty: DefaultDataDir()
  std::optional<uint64_t> seed;
  bool headless = false;
  std::optional<double> seconds;      // headless: how long to run (default 5); window: quit after
  std::vector<ScriptedInput> inputs;  // taps and back presses, sorted by time
  std::string screenshot;             // PNG of the last frame
  int screenshotEvery = 0;            // also <screenshot>-0000.png... every this many frames
  int width = 0, height = 0;          // 0: the mode's default size

  // Output size in pixels: --size, or 540x960 headless and 450x800 for a window.
  Vec2 Size() const;
  double HeadlessSeconds() const { return seconds.value_or(5.0); }
};

struct ParsedOptions {
  AppOptions options;
  std::string error;  // empty when the command line was good
  bool ok() const { return error.empty(); }
};

// Arguments without the program name.
ParsedOptions ParseAppOptions(const std::vector<std::string>& args);
ParsedOptions ParseAppOptions(int argc, char** argv);
std::string AppUsage(std::string_view program = "whirlwood");

// $XDG_DATA_HOME/whirlwood, else ~/.local/share/whirlwood, else ./whirlwood-data.
std::string DefaultDataDir();
// "shots/out.png", 7 -> "shots/out-0007.png".
std::string NumberedPath(const std::string& path, int index);

}  // namespace eng
