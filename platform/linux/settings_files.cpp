#include "platform/linux/settings_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/linux/opened_file.h"
#include "platform/linux/user_home.h"

namespace lumbra::linuxp {

namespace {

// mkostemps fills these six places of a temporary file's name from
// kTempChars.
constexpr std::string_view kTempPlaces = "XXXXXX";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kTempChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A save locks its temporary file right after making it; a file younger
// than this may be one whose save has not locked it yet.
constexpr time_t kStaleTempAgeSeconds = 60;
// Names tried when moving a file aside: ".bad", then ".bad.1" and on.
constexpr int kAsideNames = 100;
// A new settings file is the user's alone; a replaced one keeps its read
// and write bits.
constexpr mode_t kNewFileMode = 0600;
constexpr mode_t kKeptModeBits = 0666;

std::string errnoText(int e) { return std::strerror(e); }

std::string baseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether `name` is one a save of `base` gives its temporary file.
bool isTempName(std::string_view name, const std::string& base) {
  if (name.size() != base.size() + 1 + kTempPlaces.size() + kTempSuffix.size()) return false;
  if (name.substr(0, base.size()) != base || name[base.size()] != '.') return false;
  if (name.substr(name.size() - kTempSuffix.size()) != kTempSuffix) return false;
  const std::string_view places = name.substr(base.size() + 1, kTempPlaces.size());
  return places.find_first_not_of(kTempChars) == std::string_view::npos;
}

// Whether the file open as `fd` is a temporary file of ours that no save
// uses any more: a regular file of this user, old enough, not locked.
bool abandoned(int fd, time_t now) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
         now - st.st_mtime >= kStaleTempAgeSeconds && flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Whether `name` in the directory `dirFd` still is the file open as `fd`.
bool stillNamed(int dirFd, const char* name, int fd) {
  struct stat opened {};
  struct stat named {};
  return fstat(fd, &opened) == 0 && fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool writeAll(int fd, const std::string& text) {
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

// rename without replacing an existing file.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: link refuses an existing name too.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

// The mode a save of `target` gives its new file: the old file's, taken
// from the file itself as it is opened, when it is a regular file of the
// user's own; else private. A link or a file somebody else put at the name
// lends the new file nothing.
mode_t keptMode(const std::string& target) {
  const OpenedFile old = OpenedFile::Open(target);
  if (!old.opened() || old.status().st_uid != geteuid()) return kNewFileMode;
  return old.status().st_mode & kKeptModeBits;
}

}  // namespace

std::string UserConfigDirectory() {
  const std::string base = XdgBaseDirectory("XDG_CONFIG_HOME", ".config");
  return base.empty() ? std::string() : base + "/lumbra/";
}

std::string DirName(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool MakeDirectories(const std::string& dir, std::string* error) {
  std::string partial;
  std::size_t pos = 0;
  while (pos <= dir.size()) {
    std::size_t next = dir.find('/', pos);
    if (next == std::string::npos) next = dir.size();
    partial = dir.substr(0, next);
    pos = next + 1;
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = "can't create " + partial + ": " + errnoText(errno);
      return false;
    }
  }
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = dir + " is not a directory";
    errno = ENOTDIR;
    return false;
  }
  return true;
}

// Another copy of the program may share the directory; its save in
// progress holds a lock on its file.
void RemoveStaleTempFiles(const std::string& target) {
  DIR* dir = opendir(DirName(target).c_str());
  if (!dir) return;
  const std::string base = baseName(target);
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    if (!isTempName(entry->d_name, base)) continue;
    const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (abandoned(fd, now) && stillNamed(dirfd(dir), entry->d_name, fd)) unlinkat(dirfd(dir), entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

std::string SaveTarget(const std::string& path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid != geteuid()) return path;
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return path;
  struct stat file {};
  if (stat(resolved, &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != geteuid()) return path;
  return resolved;
}

bool ReplaceFile(const std::string& target, const std::string& text, std::string* error, int* errorNumber) {
  const std::string dir = DirName(target);
  auto fail = [&](const std::string& why, int err) {
    *error = why + ": " + errnoText(err);
    if (errorNumber) *errorNumber = err;
    return false;
  };
  std::string name = target + "." + std::string(kTempPlaces) + std::string(kTempSuffix);
  const int fd = mkostemps(name.data(), static_cast<int>(kTempSuffix.size()), O_CLOEXEC);
  if (fd < 0) return fail("can't create a temporary file in " + dir, errno);
  // Held until the file has its final name, so that no other copy of the
  // program takes it for one left by a killed save.
  flock(fd, LOCK_EX);
  // The final mode before the first byte is written: no moment where the
  // text stands in a file more open than the one it replaces.
  fchmod(fd, keptMode(target));
  bool ok = writeAll(fd, text);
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
  if (!ok) return fail("can't write " + target, err);
  // The rename itself must reach the disk too.
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

bool MoveAside(const std::string& path, std::string* movedTo) {
  movedTo->clear();
  for (int i = 0; i < kAsideNames; ++i) {
    std::string to = path + ".bad";
    if (i > 0) to += "." + std::to_string(i);
    if (renameNoReplace(path, to)) {
      *movedTo = to;
      return true;
    }
    if (errno == ENOENT) return true;  // gone meanwhile: nothing to keep
    if (errno != EEXIST) return false;
  }
  return false;
}

SettingsRead ReadSettingsFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
  const OpenedFile file = OpenedFile::Open(path);
  switch (file.state()) {
    case OpenedFile::State::Opened: break;
    case OpenedFile::State::Missing: return SettingsRead::Missing;
    case OpenedFile::State::Directory: return SettingsRead::Directory;
    case OpenedFile::State::NotAFile: return SettingsRead::NotAFile;
    case OpenedFile::State::ForeignLink: return SettingsRead::ForeignLink;
    case OpenedFile::State::Failed: errno = file.error(); return SettingsRead::Unreadable;
  }
  if (static_cast<std::uint64_t>(file.status().st_size) > maxBytes) return SettingsRead::TooLarge;
  // Room for one byte past the file's size, so that the read which finds
  // the end needs no more; a file that grows meanwhile gets more room, up
  // to one byte past the limit, which tells it is too large.
  const std::size_t most = maxBytes + 1;
  std::vector<std::uint8_t> got(static_cast<std::size_t>(file.status().st_size) + 1);
  std::size_t have = 0;
  while (have < most) {
    if (have == got.size()) got.resize(std::min(2 * got.size(), most));
    const ssize_t n = read(file.fd(), got.data() + have, got.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SettingsRead::Unreadable;
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > maxBytes) return SettingsRead::TooLarge;
  got.resize(have);
  bytes = std::move(got);
  return SettingsRead::Done;
}

}  // namespace lumbra::linuxp
