#pragma once
// The game's persisted values (apples, best score, unlocked knives, settings, gift time).
//
// Values live in memory; changes go to the storage at the end of the frame that made them, at
// most about once a second, and whenever Save() is called (the engine does so at quit).
// A failed write keeps the changes and tries again later; nothing here throws to the game.
// Single-threaded: the game loop owns the store.
//
// Save text (the same for every backend, so the browser's can reuse it):
//   whirlwood-prefs 1
//   i "apples" 120
//   f "volume" 0.8
//   s "name" "Ann \"the blade\""
//   end 3 1a2b3c4d
// Keys and strings are quoted; backslash escapes \" \\ \n \r \t and \xHH for other control
// bytes; other bytes (UTF-8 included) pass through. Floats use the shortest form that reads back
// exactly, with a '.' whatever the process locale. The trailer holds the entry count and the
// CRC-32 of everything before it, so a torn or edited save is refused.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/storage/PrefStorage.h"

namespace eng {

class PrefStore {
 public:
  using Value = std::variant<int, float, std::string>;
  using Entries = std::map<std::string, Value>;

  // Writes at the end of a frame are at least this far apart.
  static constexpr double kMinSecondsBetweenWrites = 1.0;

  // Loads right away; a missing or unreadable save gives an empty store (the storage logs why).
  explicit PrefStore(std::unique_ptr<PrefStorage> storage);
  // A store dropped with unsaved changes saves them on the way out.
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // A key holds one value of one type: reading it as another type gives the default,
  // setting it with another type replaces it.
  int GetInt(const std::string& key, int defaultValue = 0) const;
  void SetInt(const std::string& key, int value);
  float GetFloat(const std::string& key, float defaultValue = 0) const;
  void SetFloat(const std::string& key, float value);
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Writes now if anything changed since the last write.
  void Save();
  // Called at the end of every frame with the monotonic app time: writes pending changes unless
  // the last write was less than kMinSecondsBetweenWrites ago (then a later frame does it).
  // After failed writes the wait grows, up to kMaxRetrySeconds.
  void EndFrame(double appSeconds);
  // True while there are changes the storage has not taken yet.
  bool Dirty() const { return dirty_; }

  const Entries& AllEntries() const { return entries_; }

  // The save text for `entries`, and back. Parse gives nothing for text that is not a whole,
  // untouched save.
  static std::string Serialize(const Entries& entries);
  static std::optional<Entries> Parse(std::string_view text);
  // What PrefStorage::Load uses to tell a good save from a bad one.
  static bool IsValidText(const std::string& text);

  static constexpr double kMaxRetrySeconds = 10.0;

 private:
  void Set(const std::string& key, Value value);
  void Write();

  std::unique_ptr<PrefStorage> storage_;
  Entries entries_;
  bool dirty_ = false;
  int failedWrites_ = 0;
  std::optional<double> now_;          // the latest app time EndFrame was given
  std::optional<double> lastAttempt_;  // app time of the last write attempt
};

namespace prefs_text {
// The float text both ways. The portable pair (snprintf %.9g / strtof) is what builds whose
// library lacks floating-point <charconv> use; it also reads back exactly.
std::string FormatFloat(float value);
bool ParseFloat(std::string_view text, float& out);
std::string FormatFloatPortable(float value);
bool ParseFloatPortable(std::string_view text, float& out);
}  // namespace prefs_text

}  // namespace eng
