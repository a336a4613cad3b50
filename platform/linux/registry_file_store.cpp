/*
 * Keeps a settings tree in a REGEDIT4 text file: read once on construction, written back whole by
 * each commit(). load() leaves either the parsed tree or an empty one with loadError_ and damaged_
 * set. commit() consults damaged_ to learn whether the old file must be moved aside before a new
 * one takes its name. With an empty path_, load() does nothing and commit() refuses.
 */
#include "platform/linux/registry_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/kernel/regedit4.h"
#include "platform/linux/settings_files.h"

namespace lumbra::linuxp {

namespace {

constexpr const char* kRoot = "HKEY_CURRENT_USER";
constexpr const char* kFileName = "registry.reg";
// Far beyond any settings file; a bigger one is not ours.
constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

std::string errnoText(int e) { return std::strerror(e); }

}  // namespace

std::string FileRegistryStore::DefaultPath() {
  const std::string dir = UserConfigDirectory();
  return dir.empty() ? std::string() : dir + kFileName;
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
  std::vector<std::uint8_t> bytes;
  const SettingsRead read = ReadSettingsFile(path_, kMaxFileSize, bytes);
  // Neither loadError_ nor damaged_ is set here, so the first save has nothing to move aside.
  if (read == SettingsRead::Missing) return;  // first run
  if (read == SettingsRead::Unreadable)
    loadError_ = "can't read " + path_ + ": " + errnoText(errno);
  else if (read != SettingsRead::Done)
    loadError_ = path_ + " " + SettingsReadProblem(read);
  if (loadError_.empty()) {
    try {
      tree() = ParseRegedit4(std::string(bytes.begin(), bytes.end()), kRoot);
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
  if (MoveAside(path_, &movedAside_)) {
    // An empty name with success means the file vanished before it could be moved, which still
    // leaves the path free for a save.
    if (!movedAside_.empty())
      std::fprintf(stderr, "lumbra: the unreadable settings file was moved to %s\n", movedAside_.c_str());
    return true;
  }
  std::fprintf(stderr, "lumbra: can't move %s aside (%s); settings are not saved over it\n", path_.c_str(),
               errnoText(errno).c_str());
  return false;
}

// The text is made before the disk is touched, so a tree the format can't hold is refused with
// files and directories unchanged.
LONG FileRegistryStore::commit(const RegistryTree& next) {
  if (path_.empty()) return ERROR_ACCESS_DENIED;
  std::string text;
  try {
    text = WriteRegedit4(next, kRoot);
  } catch (const Regedit4Error& e) {
    std::fprintf(stderr, "lumbra: %s\n", e.what());
    return ERROR_INVALID_PARAMETER;
  }
  // A settings file kept elsewhere through a symbolic link of the user's
  // stays there; a link planted by somebody else is replaced.
  std::string target = SaveTarget(path_);

  std::string error;
  if (!MakeDirectories(DirName(target), &error)) {
    std::fprintf(stderr, "lumbra: %s\n", error.c_str());
    return ERROR_ACCESS_DENIED;
  }
  // The move renames path_ itself, so when path_ is a symbolic link the link goes aside and the
  // file behind it stays as it was. The save must then go to path_, not to the resolved target.
  // damaged_ is cleared only after a successful move; otherwise the next commit tries again.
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
