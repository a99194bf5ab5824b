#pragma once
// Where the preference store keeps its text. The desktop keeps files in the data folder,
// the browser keeps local-storage entries; both follow the same rules: a save either lands
// whole or leaves the previous save in place, and the save before it is kept as a backup.
#include <memory>
#include <optional>
#include <string>

namespace eng {

class PrefStorage {
 public:
  virtual ~PrefStorage() = default;
  // The newest text that passes `valid`, trying the current save first and the backup next.
  // A current save that fails `valid` is moved aside (kept for inspection) and logged.
  // Empty when there is nothing usable (first start).
  virtual std::optional<std::string> Load(bool (*valid)(const std::string& text)) = 0;
  // Replaces the current save with `text` atomically; the replaced save becomes the backup.
  // Returns false (and logs) when the text could not be written; the previous save stays.
  virtual bool Store(const std::string& text) = 0;
};

// Files prefs.txt and prefs.txt.bak in `dir` (created if missing).
std::unique_ptr<PrefStorage> MakeFilePrefStorage(const std::string& dir);
// The browser's local storage under keys prefixed with `prefix`.
std::unique_ptr<PrefStorage> MakeWebPrefStorage(const std::string& prefix);
// Memory only: what tests use when they do not care about disks.
std::unique_ptr<PrefStorage> MakeMemoryPrefStorage();

}  // namespace eng
