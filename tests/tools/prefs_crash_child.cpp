// Saves generation after generation of prefs until it is killed; the crash-safety test kills it
// at random moments and checks what is left on disk.
//
//   prefs_crash_child <dir>
//
// Starts from the generation found in <dir>, then for each next generation n sets the state
// below, saves, and writes "n\n" to stdout once Save has returned. Exits 3 if a save fails.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/engine/Log.h"
#include "platform/storage/PrefStore.h"

namespace {

// Generation n: "gen" = n plus 300 values derived from n, so a save that mixes two generations
// or lost a part shows. prefs_test.cpp checks the same rule.
void SetGeneration(eng::PrefStore& store, int gen) {
  store.SetInt("gen", gen);
  for (int i = 0; i < 100; ++i) {
    std::string idx = std::to_string(i);
    store.SetInt("n" + idx, gen * 1000 + i);
    store.SetFloat("f" + idx, static_cast<float>(gen) + static_cast<float>(i) * 0.25f);
    store.SetString("s" + idx, "gen " + std::to_string(gen) + " item " + idx + " \"q\"\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: prefs_crash_child <dir>\n");
    return 2;
  }
  eng::Log::SetEcho(false);
  eng::PrefStore store(eng::MakeFilePrefStorage(argv[1]));
  for (int gen = store.GetInt("gen", 0) + 1;; ++gen) {
    SetGeneration(store, gen);
    store.Save();
    if (store.Dirty()) return 3;
    std::string line = std::to_string(gen) + "\n";
    // One write per line: a pipe never splits writes this small.
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      return 4;
    }
  }
}
