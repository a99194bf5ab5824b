#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/bench.h"
#include "platform/engine/Log.h"
#include "platform/storage/PrefStore.h"

namespace {

// A fresh folder under the system temp folder, removed at the end of the bench.
struct TempFolder {
  std::string path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ww-prefs-bench-XXXXXX");
    path = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// Roughly what a long-played save holds: counters, settings, unlock flags and a few strings.
void Fill500(eng::PrefStore& store) {
  for (int i = 0; i < 500; ++i) {
    std::string key = "key." + std::to_string(i);
    switch (i % 3) {
      case 0:
        store.SetInt(key, i * 7919);
        break;
      case 1:
        store.SetFloat(key, static_cast<float>(i) * 0.37f);
        break;
      default:
        store.SetString(key, "knife \"" + std::to_string(i) + "\" unlocked");
        break;
    }
  }
}

}  // namespace

WW_BENCH(prefs_save_500_keys) {
  eng::Log::SetEcho(false);
  TempFolder dir;
  eng::PrefStore store(eng::MakeFilePrefStorage(dir.path));
  Fill500(store);
  int n = 0;
  // Each call changes one value so the save really writes (temp file, fsync, renames).
  double us = bench::MicrosPerCall([&] {
    store.SetInt("key.0", ++n);
    store.Save();
  });
  reporter.Report("prefs_save_500_keys", us, "us");
}

WW_BENCH(prefs_load_500_keys) {
  eng::Log::SetEcho(false);
  TempFolder dir;
  {
    eng::PrefStore store(eng::MakeFilePrefStorage(dir.path));
    Fill500(store);
    store.Save();
  }
  // Reading, checking and parsing the file, as at game start.
  double us = bench::MicrosPerCall([&] {
    eng::PrefStore store(eng::MakeFilePrefStorage(dir.path));
    if (store.AllEntries().size() != 500) reporter.Report("prefs_load_500_keys_broken", 1, "");
  });
  reporter.Report("prefs_load_500_keys", us, "us");
}
