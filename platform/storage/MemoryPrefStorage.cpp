/*
 * Holds the latest save and the one before it as strings in the object itself, so both vanish with
 * it, and callers reach it only through the base interface.
 */
#include <utility>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/storage/PrefStorage.h"

namespace eng {
namespace {

// Keeps the same current/backup rules as the disk, so code written against it behaves alike.
class MemoryPrefStorage : public PrefStorage {
 public:
  std::optional<std::string> Load(bool (*valid)(const std::string& text)) override {
    if (current_ && valid(*current_)) return current_;
    if (current_) {
      movedAside_.push_back(std::move(*current_));
      // Emptying the slot keeps the next Store from moving the damaged text over a backup that may
      // still be good.
      current_.reset();
      Log::Warn("prefs: the save in memory is damaged; set aside, trying the backup");
    }
    if (backup_ && valid(*backup_)) return backup_;
    if (backup_) Log::Error("prefs: the backup in memory is damaged too; starting empty");
    return std::nullopt;
  }

  bool Store(const std::string& text) override {
    // The first save has no predecessor, so the backup stays empty until the second.
    if (current_) backup_ = std::move(current_);
    current_ = text;
    return true;
  }

 private:
  std::optional<std::string> current_;
  std::optional<std::string> backup_;
  std::vector<std::string> movedAside_;
};

}  // namespace

std::unique_ptr<PrefStorage> MakeMemoryPrefStorage() {
  return std::make_unique<MemoryPrefStorage>();
}

}  // namespace eng
