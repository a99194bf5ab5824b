/*
 * Keeps one process-wide table of images behind small integer ids, guarded by a single mutex. A
 * picture is either stored ready-made or drawn by a callback the first time its id is fetched, and
 * the warm-up call does that drawing ahead of need, one picture per call. Registering a known name
 * again keeps its id and raises its version, so a holder of the id can tell that the picture was
 * replaced.
 */
#include <mutex>
#include <unordered_map>

#include "platform/gfx/DrawList.h"

namespace eng {
namespace {
struct Entry {
  std::string name;
  std::shared_ptr<const Image> image;
  uint32_t version = 1;
  std::function<Image()> make;  // for pictures drawn on first use
};
struct Registry {
  std::mutex mutex;
  std::vector<Entry> entries;  // id = index + 1
  std::unordered_map<std::string, TextureId> byName;
};
Registry& Reg() {
  static Registry r;
  return r;
}
}  // namespace

TextureId Textures::Add(const std::string& name, std::shared_ptr<const Image> image) {
  auto& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (auto it = r.byName.find(name); it != r.byName.end()) {
    Entry& e = r.entries[it->second - 1];
    e.image = std::move(image);
    ++e.version;
    return it->second;
  }
  r.entries.push_back({name, std::move(image), 1, {}});
  // Taken after the push, so the first entry gets 1 and 0 stays free to mean "no texture".
  TextureId id = static_cast<TextureId>(r.entries.size());
  r.byName[name] = id;
  return id;
}

TextureId Textures::AddLazy(const std::string& name, std::function<Image()> make) {
  auto& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (auto it = r.byName.find(name); it != r.byName.end()) {
    Entry& e = r.entries[it->second - 1];
    // Without a stored image, the next Get runs the new callback.
    e.image.reset();
    e.make = std::move(make);
    ++e.version;
    return it->second;
  }
  r.entries.push_back({name, nullptr, 1, std::move(make)});
  TextureId id = static_cast<TextureId>(r.entries.size());
  r.byName[name] = id;
  return id;
}

bool Textures::WarmNext() {
  TextureId next = 0;
  {
    auto& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (size_t i = 0; i < r.entries.size() && !next; ++i)
      if (!r.entries[i].image && r.entries[i].make) next = static_cast<TextureId>(i + 1);
  }
  if (!next) return false;
  // Get locks the same non-recursive mutex, so the scan's lock must be released first.
  Get(next);
  return true;
}

TextureId Textures::Find(const std::string& name) {
  auto& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.byName.find(name);
  return it == r.byName.end() ? 0 : it->second;
}

std::shared_ptr<const Image> Textures::Get(TextureId id) {
  auto& r = Reg();
  std::function<Image()> make;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (id == 0 || id > r.entries.size()) return nullptr;
    Entry& e = r.entries[id - 1];
    if (e.image || !e.make) return e.image;
    make = e.make;
  }
  // Drawn outside the lock: making a picture may take a few milliseconds.
  auto image = std::make_shared<const Image>(make());
  std::lock_guard<std::mutex> lock(r.mutex);
  Entry& e = r.entries[id - 1];
  // Two threads may both have drawn it: the first to store wins and both return that image.
  if (!e.image) e.image = image;
  return e.image;
}

// 0 for an unknown id; real entries start at 1. Drawing a lazy picture does not raise it.
uint32_t Textures::Version(TextureId id) {
  auto& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (id == 0 || id > r.entries.size()) return 0;
  return r.entries[id - 1].version;
}

void Textures::Clear() {
  auto& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.entries.clear();
  r.byName.clear();
}

}  // namespace eng
