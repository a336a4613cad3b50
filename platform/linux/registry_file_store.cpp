#include "platform/linux/registry_file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/core/kernel/regedit4.h"

namespace lumbra::linuxp {

namespace {

constexpr const char* kRoot = "HKEY_CURRENT_USER";
// Far beyond any settings file; a bigger one is not ours.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;
// Room the file's text is given beyond the file's size: the read that
// finds the end needs no more.
constexpr std::size_t kReadChunk = 64 * 1024;

// A save writes "<file>.XXXXXX.tmp" beside the file and renames it over the
// file. One that was killed leaves its temporary file behind; the next save
// removes such files. mkostemps fills the six places from these characters.
constexpr std::string_view kTempPlaces = "XXXXXX";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kTempChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A save locks its temporary file right after making it; a file younger
// than this may be one whose save has not locked it yet.
constexpr time_t kStaleTempAgeSeconds = 60;

std::string ErrnoText(int e) { return std::strerror(e); }

std::string DirName(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether `name` is one a save of `base` gives its temporary file.
bool IsTempName(std::string_view name, const std::string& base) {
  if (name.size() != base.size() + 1 + kTempPlaces.size() + kTempSuffix.size()) return false;
  if (name.substr(0, base.size()) != base || name[base.size()] != '.') return false;
  if (name.substr(name.size() - kTempSuffix.size()) != kTempSuffix) return false;
  const std::string_view places = name.substr(base.size() + 1, kTempPlaces.size());
  return places.find_first_not_of(kTempChars) == std::string_view::npos;
}

// Whether the file open as `fd` is a temporary file of ours that no save
// uses any more: a regular file of this user, old enough, not locked.
bool Abandoned(int fd, time_t now) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
         now - st.st_mtime >= kStaleTempAgeSeconds && flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Whether `name` in the directory `dirFd` still is the file open as `fd`.
bool StillNamed(int dirFd, const char* name, int fd) {
  struct stat opened {};
  struct stat named {};
  return fstat(fd, &opened) == 0 && fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Removes the temporary files that saves of `target` left when they were
// killed. Another copy of the program may share the directory; its save in
// progress holds a lock on its file.
void RemoveStaleTempFiles(const std::string& target) {
  DIR* dir = opendir(DirName(target).c_str());
  if (!dir) return;
  const std::string base = BaseName(target);
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    if (!IsTempName(entry->d_name, base)) continue;
    const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (Abandoned(fd, now) && StillNamed(dirfd(dir), entry->d_name, fd)) unlinkat(dirfd(dir), entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

// mkdir -p; new directories are private to the user, as XDG asks.
bool MakeDirs(const std::string& dir, std::string* error) {
  std::string partial;
  std::size_t pos = 0;
  while (pos <= dir.size()) {
    std::size_t next = dir.find('/', pos);
    if (next == std::string::npos) next = dir.size();
    partial = dir.substr(0, next);
    pos = next + 1;
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = "can't create " + partial + ": " + ErrnoText(errno);
      return false;
    }
  }
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = dir + " is not a directory";
    return false;
  }
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Replaces `target` with `text`: a temporary file beside it, flushed to
// disk, then renamed over it, so a reader sees the old file or the new one.
// The new file keeps the old one's permissions.
bool ReplaceFile(const std::string& target, const std::string& text, std::string* error) {
  const std::string dir = DirName(target);
  std::string name = target + "." + std::string(kTempPlaces) + std::string(kTempSuffix);
  const int fd = mkostemps(name.data(), static_cast<int>(kTempSuffix.size()), O_CLOEXEC);
  if (fd < 0) {
    *error = "can't create a temporary file in " + dir + ": " + ErrnoText(errno);
    return false;
  }
  // Held until the file has its final name, so that no other copy of the
  // program takes it for one left by a killed save.
  flock(fd, LOCK_EX);
  struct stat old {};
  if (stat(target.c_str(), &old) == 0) fchmod(fd, old.st_mode & 0666);
  bool ok = WriteAll(fd, text);
  int err = errno;
  if (ok && fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  if (ok && rename(name.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) unlink(name.c_str());
  close(fd);  // any write error has been reported by fsync
  if (!ok) {
    *error = "can't write " + target + ": " + ErrnoText(err);
    return false;
  }
  // The rename itself must reach the disk too.
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

// rename without replacing an existing file.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: link refuses an existing name too.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

}  // namespace

std::string FileRegistryStore::DefaultPath() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;  // relative values are to be ignored
  } else {
    const char* home = std::getenv("HOME");
    std::string h = (home && home[0]) ? home : "";
    if (h.empty()) {
      struct passwd pw {};
      struct passwd* found = nullptr;
      std::vector<char> buf(16384);
      if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) h = found->pw_dir;
    }
    if (h.empty()) return std::string();
    base = h + "/.config";
  }
  return base + "/lumbra/registry.reg";
}

FileRegistryStore::FileRegistryStore() : FileRegistryStore(DefaultPath()) {}

FileRegistryStore::FileRegistryStore(std::string path) : path_(std::move(path)) {
  load();
  if (!loadError_.empty())
    std::fprintf(stderr,
                 "lumbra: %s\nlumbra: starting with empty settings; the file is left as it is and will be moved "
                 "aside to %s.bad before settings are saved\n",
                 loadError_.c_str(), path_.c_str());
}

void FileRegistryStore::load() {
  if (path_.empty()) return;
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;  // first run
    loadError_ = "can't read " + path_ + ": " + ErrnoText(errno);
    damaged_ = true;
    return;
  }
  std::string text;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    loadError_ = path_ + " is not a regular file";
  } else if (ok && st.st_size > kMaxFileSize) {
    loadError_ = path_ + " is too large to be a settings file";
  } else {
    // Read straight into the text, sized by the file at once (it grows
    // should the file grow meanwhile).
    text.resize((ok ? static_cast<std::size_t>(st.st_size) : 0) + kReadChunk);
    std::size_t have = 0;
    while (true) {
      if (have == text.size()) text.resize(2 * text.size());
      const ssize_t n = read(fd, text.data() + have, text.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        loadError_ = "can't read " + path_ + ": " + ErrnoText(errno);
        break;
      }
      if (n == 0) break;
      have += static_cast<std::size_t>(n);
      if (have > static_cast<std::size_t>(kMaxFileSize)) {
        loadError_ = path_ + " is too large to be a settings file";
        break;
      }
    }
    text.resize(have);
  }
  close(fd);
  if (loadError_.empty()) {
    try {
      tree() = ParseRegedit4(text, kRoot);
    } catch (const Regedit4Error& e) {
      loadError_ = path_ + " " + e.what();
    }
  }
  if (!loadError_.empty()) {
    tree().clear();
    damaged_ = true;
  }
}

bool FileRegistryStore::moveAside() {
  for (int i = 0; i < 100; ++i) {
    std::string to = path_ + ".bad";
    if (i > 0) to += "." + std::to_string(i);
    if (RenameNoReplace(path_, to)) {
      movedAside_ = to;
      std::fprintf(stderr, "lumbra: the unreadable settings file was moved to %s\n", to.c_str());
      return true;
    }
    if (errno == ENOENT) return true;  // gone meanwhile: nothing to keep
    if (errno != EEXIST) break;
  }
  std::fprintf(stderr, "lumbra: can't move %s aside (%s); settings are not saved over it\n", path_.c_str(),
               ErrnoText(errno).c_str());
  return false;
}

LONG FileRegistryStore::commit(const RegistryTree& next) {
  if (path_.empty()) return ERROR_ACCESS_DENIED;
  std::string text;
  try {
    text = WriteRegedit4(next, kRoot);
  } catch (const Regedit4Error& e) {
    std::fprintf(stderr, "lumbra: %s\n", e.what());
    return ERROR_INVALID_PARAMETER;
  }
  // A settings file kept elsewhere through a symbolic link stays there.
  std::string target = path_;
  char resolved[PATH_MAX];
  if (realpath(path_.c_str(), resolved)) target = resolved;

  std::string error;
  if (!MakeDirs(DirName(target), &error)) {
    std::fprintf(stderr, "lumbra: %s\n", error.c_str());
    return ERROR_ACCESS_DENIED;
  }
  if (damaged_) {
    if (!moveAside()) return ERROR_ACCESS_DENIED;
    damaged_ = false;
    target = path_;
  }
  RemoveStaleTempFiles(target);
  if (!ReplaceFile(target, text, &error)) {
    std::fprintf(stderr, "lumbra: %s\n", error.c_str());
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

}  // namespace lumbra::linuxp
