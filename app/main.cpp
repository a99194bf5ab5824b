// Whirlwood: the desktop program and the browser page start here.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "content/WheelContent.h"
#include "content/scenes/GameSetup.h"
#include "platform/app/App.h"
#include "platform/engine/Engine.h"

namespace {

// The result is the program's exit code: 0 for good content, 1 for bad. All reported errors are
// printed, so one run shows the whole list.
int CheckContent(const std::string& dir) {
  content::LoadResult r = content::Load(dir);
  if (!r.content) {
    for (auto& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
    std::fprintf(stderr, "content check failed: %zu problem(s) in %s\n", r.errors.size(),
                 dir.c_str());
    return 1;
  }
  std::printf("content ok: %zu wheels, %zu bosses, top speed %.0f deg/s\n",
              r.content->wheels.size(), r.content->bosses.size(),
              content::TopAngularSpeed(*r.content));
  return 0;
}

}  // namespace

// Takes out the game's own options first and leaves the others to the engine's parser. Exit code 2
// means that parser refused the command line.
int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool check = false;
  std::string contentDir;
  GameSetupOptions setup;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // The options below that take a value match only if one follows. As the last word,
    // "--content-dir" falls through to args and is left for the engine's parser to judge.
    if (a == "--check-content") {
      check = true;
    } else if (a == "--content-dir" && i + 1 < argc) {
      contentDir = argv[++i];
    } else if (a == "--start-stage" && i + 1 < argc) {
      setup.scenes.debugStart = true;
      setup.scenes.debugStage = std::atoi(argv[++i]);
    } else {
      args.push_back(a);
    }
  }
  // The check runs before the engine's options are parsed, so it neither starts the engine nor
  // reports mistakes in them.
  if (check) return CheckContent(contentDir.empty() ? DefaultContentDir() : contentDir);

  eng::ParsedOptions parsed = eng::ParseAppOptions(args);
  if (!parsed.ok()) {
    std::fprintf(stderr, "whirlwood: %s\n\n%s", parsed.error.c_str(), eng::AppUsage().c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::printf("%s", eng::AppUsage().c_str());
    std::printf(
        "  --check-content        validate the wheel data and exit\n"
        "  --content-dir DIR      read the wheel data from DIR\n"
        "  --start-stage N        start runs at stage N (for trying out wheels)\n");
    return 0;
  }
  setup.dataDir = parsed.options.dataDir.empty() ? eng::DefaultDataDir() : parsed.options.dataDir;
  setup.contentDir = contentDir;
  setup.openAudioDevice = !parsed.options.headless;
  // Writes the chosen folder back, so that the engine and the game use the same one when the
  // default was filled in.
  parsed.options.dataDir = setup.dataDir;
  // Setup is captured by value, so the callback does not depend on main's local variable.
  return eng::RunApp(parsed.options, [setup](eng::Engine& engine) {
    SetUpGame(engine, setup);
    engine.LoadSceneNow(0);
  });
}
