/*
 * Answers questions about the running process and reads and saves its files, mostly by passing
 * each call on to a helper. Program files go through the cache in files_, settings files straight
 * to the disk. readProgramFile and programFilePlace share inCurrentDirectory_: the first records a
 * name found in the current directory, the second uses that record only while the notices' change
 * count stands.
 */
#include "platform/linux/linux_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/linux/inotify_notices.h"
#include "platform/linux/program_data_places.h"
#include "platform/linux/settings_files.h"

namespace lumbra::linuxp {

namespace {

// Group or others may make and replace names in a directory with these.
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

// The Win32 error a failed save reports for the errno behind it.
DWORD saveError(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY: return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    default: return ERROR_WRITE_FAULT;
  }
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

LinuxProcess::LinuxProcess(InotifyNotices* notices, InstallPlaces installed)
    : notices_(notices), files_(notices), installed_(std::move(installed)) {}

// An unreadable link gives an empty string instead of an exception.
std::string LinuxProcess::programPath() {
  std::error_code failed;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? std::string() : p.string();
}

DWORD LinuxProcess::processId() { return static_cast<DWORD>(::getpid()); }

FileRead LinuxProcess::readFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
  return files_.read(path, maxBytes, bytes);
}

FileRead LinuxProcess::readProgramFile(const std::string& name, std::size_t maxBytes,
                                       std::vector<std::uint8_t>& bytes) {
  // Taken before the search, so a change during the search or the read outdates the record. With 7
  // here and 8 by the end, 7 is stored, and the next lookup sees 8 and searches again.
  const std::uint64_t changesBefore = notices_ ? notices_->changes() : 0;
  const std::string place = programFilePlace(name);
  if (place.empty()) return FileRead::CannotOpen;
  const FileRead read = files_.read(place, maxBytes, bytes);
  // Read from the current directory and watched there: the name's going is
  // noticed, so it need not be looked for on every tick.
  if (place == name && read == FileRead::Done && notices_ && notices_->watching(name)) {
    inCurrentDirectory_[name] = changesBefore;
  } else {
    inCurrentDirectory_.erase(name);
  }
  return read;
}

std::string LinuxProcess::programFilePlace(const std::string& name) {
  if (auto it = inCurrentDirectory_.find(name); it != inCurrentDirectory_.end()) {
    // A record is made only when notices_ is not null, so no null check is needed here.
    if (notices_->changes() == it->second) return name;
    inCurrentDirectory_.erase(it);
  }
  if (!ownDirectories_) {
    // An unset variable is passed on as nullopt, which keeps it apart from one that is set but
    // empty.
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const std::string program = programPath();
    ownDirectories_ = ProgramDataDirectories(program.empty() ? std::string() : DirName(program),
                                             dataDirs ? std::optional<std::string>(dataDirs) : std::nullopt);
  }
  return ProgramFilePlace(name, *ownDirectories_);
}

SettingsRead LinuxProcess::readSettingsFile(const std::string& path, std::size_t maxBytes,
                                            std::vector<std::uint8_t>& bytes) {
  return ReadSettingsFile(path, maxBytes, bytes);
}

DWORD LinuxProcess::replaceFile(const std::string& path, const std::string& text) {
  if (path.empty() || path.back() == '/' || isDirectory(path)) return ERROR_ACCESS_DENIED;
  const std::string target = SaveTarget(path);

  std::string error;
  const std::string dir = DirName(target);
  // Only the user's own configuration directory is created on demand. The '/' is added because
  // DirName's result is compared with a path that ends in one. The directory is that of the
  // resolved target, not of the path given.
  if (dir + "/" == userConfigDirectory() && !isDirectory(dir) && !MakeDirectories(dir, &error)) {
    // Copied first, because fprintf may change errno.
    const int err = errno;
    std::fprintf(stderr, "lumbra: %s\n", error.c_str());
    return saveError(err);
  }
  RemoveStaleTempFiles(target);
  int err = 0;
  if (!ReplaceFile(target, text, &error, &err)) {
    std::fprintf(stderr, "lumbra: %s\n", error.c_str());
    return saveError(err);
  }
  return ERROR_SUCCESS;
}

bool LinuxProcess::directoryWritableByUserAlone(const std::string& dir) {
  struct stat st {};
  if (dir.empty() || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // For a directory the effective user owns, mode 0755 passes and 0775 fails on the group's write
  // bit.
  if (st.st_uid != ::geteuid() || (st.st_mode & kOthersWrite) != 0) return false;
  // The mode bits don't show a read-only file system, so the kernel is asked too; AT_EACCESS makes
  // it judge by the effective ids, like the owner test above.
  return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool LinuxProcess::installedProgramDirectory(const std::string& dir) { return installed_.holds(dir); }

std::string LinuxProcess::userConfigDirectory() { return UserConfigDirectory(); }

bool LinuxProcess::moveAside(const std::string& path, std::string& movedTo) { return MoveAside(path, &movedTo); }

}  // namespace lumbra::linuxp
