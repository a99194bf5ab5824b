// The browser's local storage as the preference store's home. Each save replaces one entry in
// a single setItem call, so a save lands whole or not at all; the replaced save is kept as the
// backup first, and a full quota leaves the previous save in place.
#include <emscripten/emscripten.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/storage/PrefStorage.h"

namespace {

// Length in UTF-8 bytes of the entry, or -1 when it is absent (or storage is unavailable).
EM_JS(int, ww_storage_length, (const char* key), {
  try {
    var v = window.localStorage.getItem(UTF8ToString(key));
    return v == null ? -1 : lengthBytesUTF8(v);
  } catch (e) {
    return -1;
  }
});

EM_JS(void, ww_storage_read, (const char* key, char* out, int size), {
  try {
    var v = window.localStorage.getItem(UTF8ToString(key)) || "";
    stringToUTF8(v, out, size);
  } catch (e) {
    stringToUTF8("", out, size);
  }
});

// 1 on success, 0 when the browser refused (quota, private mode).
EM_JS(int, ww_storage_write, (const char* key, const char* value), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

std::optional<std::string> Read(const std::string& key) {
  int n = ww_storage_length(key.c_str());
  if (n < 0) return std::nullopt;
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  ww_storage_read(key.c_str(), buf.data(), n + 1);
  return std::string(buf.data(), static_cast<size_t>(n));
}

class WebPrefStorage : public eng::PrefStorage {
 public:
  explicit WebPrefStorage(std::string prefix)
      : current_(prefix + ".prefs"), backup_(prefix + ".prefs.bak"), prefix_(std::move(prefix)) {}

  std::optional<std::string> Load(bool (*valid)(const std::string&)) override {
    std::optional<std::string> cur = Read(current_);
    if (cur && valid(*cur)) return cur;
    if (cur) {
      std::string aside = prefix_ + ".prefs.corrupt-" + std::to_string(std::time(nullptr));
      ww_storage_write(aside.c_str(), cur->c_str());
      eng::Log::Warn("saved preferences were damaged; kept them as " + aside + ", using the backup");
    }
    std::optional<std::string> bak = Read(backup_);
    if (bak && valid(*bak)) return bak;
    if (bak) eng::Log::Error("the preference backup is damaged too; starting afresh");
    return std::nullopt;
  }

  bool Store(const std::string& text) override {
    if (std::optional<std::string> cur = Read(current_); cur && !cur->empty())
      ww_storage_write(backup_.c_str(), cur->c_str());
    if (!ww_storage_write(current_.c_str(), text.c_str())) {
      eng::Log::Warn("the browser refused to save preferences (storage full?)");
      return false;
    }
    return true;
  }

 private:
  std::string current_, backup_, prefix_;
};

}  // namespace

namespace eng {
std::unique_ptr<PrefStorage> MakeWebPrefStorage(const std::string& prefix) {
  return std::make_unique<WebPrefStorage>(prefix);
}
}  // namespace eng
