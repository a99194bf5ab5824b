// Saves as files in the data folder:
//   prefs.txt            the current save
//   prefs.txt.bak        the save before it
//   prefs.txt.tmp        a save being written (only ever renamed into place once complete)
//   prefs.txt.bak.tmp    the next backup, a hard link to the current save until renamed
//   prefs.txt.corrupt-T  a damaged save moved aside at load (T = unix seconds)
// Every step leaves a good current save or a good backup on disk, so a crash or power cut
// at any moment loses at most the save that was being written.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/engine/Log.h"
#include "platform/storage/PrefStorage.h"

namespace eng {
namespace {

enum class ReadResult { Ok, Missing, Failed };

std::string ErrnoText(int err) { return std::strerror(err); }

ReadResult ReadWhole(const std::string& path, std::string& out, int& err) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return err == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      err = errno;
      ::close(fd);
      return ReadResult::Failed;
    }
  }
  ::close(fd);
  return ReadResult::Ok;
}

bool SyncFd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Writes the whole text and fsyncs it; logs and returns false on any failure.
bool WriteSynced(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("prefs: cannot create " + path + ": " + ErrnoText(errno));
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Log::Error("prefs: cannot write " + path + ": " + ErrnoText(errno));
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (!SyncFd(fd)) {
    Log::Error("prefs: cannot flush " + path + ": " + ErrnoText(errno));
    ::close(fd);
    return false;
  }
  if (::close(fd) != 0) {
    Log::Error("prefs: cannot close " + path + ": " + ErrnoText(errno));
    return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

class FilePrefStorage : public PrefStorage {
 public:
  explicit FilePrefStorage(std::string dir)
      : dir_(dir.empty() ? "." : std::move(dir)),
        current_(dir_ + "/prefs.txt"),
        tmp_(current_ + ".tmp"),
        backup_(current_ + ".bak"),
        backupTmp_(current_ + ".bak.tmp") {
    EnsureDir();
  }

  std::optional<std::string> Load(bool (*valid)(const std::string& text)) override {
    std::string text;
    int err = 0;
    bool anyFound = false;

    ReadResult r = ReadWhole(current_, text, err);
    if (r == ReadResult::Ok && valid(text)) {
      promoteCurrent_ = true;
      return text;
    }
    if (r == ReadResult::Ok) {
      anyFound = true;
      // Once moved aside there is no current save, so nothing bad can become the backup.
      promoteCurrent_ = MoveAside(current_, "prefs.txt.corrupt-");
    } else if (r == ReadResult::Failed) {
      anyFound = true;
      promoteCurrent_ = false;
      Log::Error("prefs: cannot read " + current_ + ": " + ErrnoText(err));
    }

    r = ReadWhole(backup_, text, err);
    if (r == ReadResult::Ok && valid(text)) {
      Log::Warn("prefs: using the backup save " + backup_);
      return text;
    }
    if (r == ReadResult::Ok) {
      anyFound = true;
      MoveAside(backup_, "prefs.txt.bak.corrupt-");
    } else if (r == ReadResult::Failed) {
      anyFound = true;
      Log::Error("prefs: cannot read " + backup_ + ": " + ErrnoText(err));
    }
    if (anyFound) Log::Error("prefs: no usable save in " + dir_ + "; starting with empty prefs");
    return std::nullopt;
  }

  bool Store(const std::string& text) override {
    if (!EnsureDir()) return false;
    if (!WriteSynced(tmp_, text)) {
      ::unlink(tmp_.c_str());
      return false;
    }
    if (promoteCurrent_) KeepCurrentAsBackup();
    if (::rename(tmp_.c_str(), current_.c_str()) != 0) {
      Log::Error("prefs: cannot rename " + tmp_ + " to " + current_ + ": " + ErrnoText(errno));
      ::unlink(tmp_.c_str());
      return false;
    }
    promoteCurrent_ = true;
    SyncDir();
    return true;
  }

 private:
  bool EnsureDir() {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (std::filesystem::is_directory(dir_, ec)) return true;
    Log::Error("prefs: cannot create the folder " + dir_ +
               (ec ? ": " + ec.message() : std::string(": not a folder")));
    return false;
  }

  // The current save becomes the backup without a moment in which the backup is missing:
  // link it under a temporary name, then rename that over the old backup.
  void KeepCurrentAsBackup() {
    ::unlink(backupTmp_.c_str());
    if (::link(current_.c_str(), backupTmp_.c_str()) != 0) {
      if (errno == ENOENT) return;  // no current save yet
      // Some folders (FAT cards) have no hard links: copy instead.
      std::string old;
      int err = 0;
      if (ReadWhole(current_, old, err) != ReadResult::Ok || !WriteSynced(backupTmp_, old)) {
        Log::Warn("prefs: could not refresh the backup " + backup_ + "; keeping the older one");
        ::unlink(backupTmp_.c_str());
        return;
      }
    }
    if (::rename(backupTmp_.c_str(), backup_.c_str()) != 0) {
      Log::Warn("prefs: cannot rename " + backupTmp_ + " to " + backup_ + ": " + ErrnoText(errno));
      ::unlink(backupTmp_.c_str());
    }
  }

  // Makes the renames durable. Some file systems refuse fsync on folders; the save is in place
  // either way, so that only earns a warning (once).
  void SyncDir() {
    int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = fd >= 0 && SyncFd(fd);
    int err = errno;
    if (fd >= 0) ::close(fd);
    if (!ok && !warnedDirSync_) {
      warnedDirSync_ = true;
      Log::Warn("prefs: cannot flush the folder " + dir_ + ": " + ErrnoText(err));
    }
  }

  // Renames a damaged save to <prefix><unix seconds> (with -2, -3... if taken).
  bool MoveAside(const std::string& path, const std::string& prefix) {
    std::string base =
        dir_ + "/" + prefix + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    for (int n = 2; Exists(target); ++n) target = base + "-" + std::to_string(n);
    if (::rename(path.c_str(), target.c_str()) != 0) {
      Log::Error("prefs: " + path +
                 " is damaged and could not be moved aside: " + ErrnoText(errno));
      return false;
    }
    Log::Warn("prefs: " + path + " is damaged; moved it to " + target);
    return true;
  }

  std::string dir_;
  std::string current_;
  std::string tmp_;
  std::string backup_;
  std::string backupTmp_;
  // False while the file at current_ is known to be bad: it must not overwrite a good backup.
  bool promoteCurrent_ = true;
  bool warnedDirSync_ = false;
};

}  // namespace

std::unique_ptr<PrefStorage> MakeFilePrefStorage(const std::string& dir) {
  return std::make_unique<FilePrefStorage>(dir);
}

}  // namespace eng
