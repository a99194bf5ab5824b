/*
 * Turns the command line into AppOptions, or into a message about the first mistake found. The
 * arguments are walked from left to right, and number texts go to strict parsers that accept the
 * whole string or nothing. Options can come in any order, so the check that spans two of them and
 * the sorting of the scripted inputs wait until the walk is over. The remaining functions supply
 * the defaults and file names that the runner asks for.
 */
#include "platform/app/AppOptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace eng {

namespace {

// Stricter than strtod: leading spaces, trailing text as in "1.5s", overflow, "inf" and "nan" all
// fail. On failure `out` is left as it was.
bool ParseDouble(const std::string& s, double& out) {
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old value would look like a
  // failure.
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseUint(const std::string& s, uint64_t& out) {
  // The largest uint64_t has 20 digits, so anything longer is refused, even if it only has extra
  // leading zeros.
  if (s.empty() || s.size() > 20) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests for overflow before multiplying, since unsigned arithmetic would wrap silently. With v
    // = 1844674407370955161 a next digit of 5 still fits exactly, and 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

// `lo` must not be negative: the cast to unsigned would turn it into a huge bound and every
// smaller value would fail. The range is checked in 64 bits, before narrowing to int.
bool ParseInt(const std::string& s, int lo, int hi, int& out) {
  uint64_t v = 0;
  if (!ParseUint(s, v) || v < static_cast<uint64_t>(lo) || v > static_cast<uint64_t>(hi))
    return false;
  out = static_cast<int>(v);
  return true;
}

// Empty pieces are kept: "1,,2" gives three parts and an empty string gives one. ParseInputList
// relies on this to report a missing time instead of skipping it.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// "1.5,3,4@100,200": times, each optionally followed by @x,y in pixels.
std::string ParseInputList(const std::string& flag, const std::string& list,
                           ScriptedInput::Kind kind, std::vector<ScriptedInput>& out) {
  // The comma separates both the items and x from y, so "1.5,3,4@100,200" splits into "1.5", "3",
  // "4@100" and "200". An item with an @ therefore takes the next piece as its y.
  std::vector<std::string> parts = Split(list, ',');
  for (size_t i = 0; i < parts.size(); ++i) {
    ScriptedInput in;
    in.kind = kind;
    std::string item = parts[i];
    size_t at = item.find('@');
    std::string timeText = item.substr(0, at);
    if (!ParseDouble(timeText, in.time) || in.time < 0)
      return flag + ": \"" + timeText + "\" is not a time in seconds (0 or more)";
    if (at != std::string::npos) {
      if (kind == ScriptedInput::Kind::Back) return flag + ": back presses take no position";
      if (i + 1 >= parts.size()) return flag + ": \"" + item + "\" needs x,y after the @";
      double x = 0, y = 0;
      // The increment uses up the y piece, so the loop does not read it as another time.
      std::string xText = item.substr(at + 1), yText = parts[++i];
      if (!ParseDouble(xText, x) || !ParseDouble(yText, y) || x < 0 || y < 0)
        return flag + ": \"" + xText + "," + yText + "\" is not a pixel position";
      in.position = Vec2{static_cast<float>(x), static_cast<float>(y)};
    }
    out.push_back(in);
  }
  // An empty message means success. On an error, the items before the bad one are already in
  // `out`.
  return {};
}

}  // namespace

Vec2 AppOptions::Size() const {
  // Both dimensions must be set; one alone is ignored and the mode's default is used.
  if (width > 0 && height > 0) return {static_cast<float>(width), static_cast<float>(height)};
  return headless ? Vec2{540, 960} : Vec2{450, 800};
}

ParsedOptions ParseAppOptions(const std::vector<std::string>& args) {
  ParsedOptions r;
  AppOptions& o = r.options;
  // Returns a copy that still holds the options read so far, so callers have to check ok() before
  // using them.
  auto fail = [&](std::string message) {
    r.error = std::move(message);
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inlineValue;
    // Only the first = splits, so "--data-dir=a=b" gives the value "a=b". Arguments with a single
    // dash are not split.
    if (arg.rfind("--", 0) == 0)
      if (size_t eq = arg.find('='); eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      }
    // Must stay in step with the branches below: an option left out of this list would reach its
    // branch with an empty value and refuse the --name=value form.
    bool takesValue = arg == "--data-dir" || arg == "--seed" || arg == "--seconds" ||
                      arg == "--tap" || arg == "--back" || arg == "--screenshot" ||
                      arg == "--screenshot-every" || arg == "--size";
    std::string value;
    if (takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size()) {
        // The next argument is taken as it stands, even when it looks like an option: "--data-dir
        // --headless" names a folder "--headless".
        value = args[++i];
      } else {
        return fail(arg + " needs a value");
      }
    } else if (inlineValue) {
      return fail(arg + " takes no value");
    }

    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--data-dir") {
      if (value.empty()) return fail("--data-dir: the folder name is empty");
      o.dataDir = value;
    } else if (arg == "--seed") {
      uint64_t seed = 0;
      if (!ParseUint(value, seed)) return fail("--seed: \"" + value + "\" is not a whole number");
      o.seed = seed;
    } else if (arg == "--seconds") {
      double s = 0;
      if (!ParseDouble(value, s) || s <= 0)
        return fail("--seconds: \"" + value + "\" is not a positive number of seconds");
      o.seconds = s;
    } else if (arg == "--tap" || arg == "--back") {
      auto kind = arg == "--tap" ? ScriptedInput::Kind::Tap : ScriptedInput::Kind::Back;
      // Inputs are appended, so repeated --tap and --back options add up, whereas a repeated
      // --seed or --size replaces the earlier one.
      if (std::string e = ParseInputList(arg, value, kind, o.inputs); !e.empty()) return fail(e);
    } else if (arg == "--screenshot") {
      if (value.empty()) return fail("--screenshot: the file name is empty");
      o.screenshot = value;
    } else if (arg == "--screenshot-every") {
      if (!ParseInt(value, 1, 1000000, o.screenshotEvery))
        return fail("--screenshot-every: \"" + value + "\" is not a frame count (1 or more)");
    } else if (arg == "--size") {
      // Splits at the first x, so in "540x960x2" the height text is "960x2", which ParseInt
      // refuses.
      size_t x = value.find_first_of("xX");
      int w = 0, h = 0;
      if (x == std::string::npos || !ParseInt(value.substr(0, x), 16, 16384, w) ||
          !ParseInt(value.substr(x + 1), 16, 16384, h))
        return fail("--size: \"" + value + "\" is not WIDTHxHEIGHT (16 to 16384 pixels each)");
      o.width = w;
      o.height = h;
    } else if (arg.rfind("-", 0) == 0) {
      return fail("unknown option " + arg + " (see --help)");
    } else {
      return fail("unexpected argument \"" + arg + "\" (see --help)");
    }
  }
  // Checked after the loop because --screenshot may come after --screenshot-every.
  if (o.screenshotEvery > 0 && o.screenshot.empty())
    return fail("--screenshot-every needs --screenshot to name the files");
  // Stable, so inputs at the same time keep their command-line order: "--tap 2 --back 1,2" becomes
  // back at 1, tap at 2, back at 2.
  std::stable_sort(o.inputs.begin(), o.inputs.end(),
                   [](const ScriptedInput& a, const ScriptedInput& b) { return a.time < b.time; });
  return r;
}

ParsedOptions ParseAppOptions(int argc, char** argv) {
  std::vector<std::string> args;
  // Starts at 1 to skip the program name. With no arguments the result is the default options.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseAppOptions(args);
}

std::string AppUsage(std::string_view program) {
  std::string p(program);
  return "Usage: " + p +
         " [options]\n"
         "  --help                 show this text\n"
         "  --data-dir DIR         where saves and the log go (default: " +
         DefaultDataDir() +
         ")\n"
         "  --seed N               random seed (default: from the clock)\n"
         "  --headless             run without a window at a fixed 60 frames a second\n"
         "  --seconds S            how long to run (headless default 5; a window quits after)\n"
         "  --tap T1,T2,...        tap the screen centre at these game times (seconds);\n"
         "                         T@X,Y taps at pixel X,Y instead\n"
         "  --back T1,T2,...       press the back key at these game times\n"
         "  --screenshot FILE.png  write the last frame\n"
         "  --screenshot-every K   also write FILE-0000.png, FILE-0001.png... every K frames\n"
         "  --size WxH             output size in pixels (default 540x960 headless, 450x800 "
         "window)\n";
}

// A variable that is set but empty counts as unset, which avoids a path at the root of the file
// system. The folder is only named here; RunApp creates it.
std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/whirlwood";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/whirlwood";
  return "whirlwood-data";
}

std::string NumberedPath(const std::string& path, int index) {
  // Large enough for any int: the dash, up to 11 characters and the terminator take 13. Four
  // digits is a minimum, so index 10000 gives "-10000".
  char num[16];
  std::snprintf(num, sizeof num, "-%04d", index);
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // The number goes at the end when the last dot does not start an extension: none at all, one in
  // a folder name ("shots.v2/out" gives "shots.v2/out-0007"), or one that opens the file name
  // ("shots/.png" gives "shots/.png-0007").
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    return path + num;
  return path.substr(0, dot) + num + path.substr(dot);
}

}  // namespace eng
