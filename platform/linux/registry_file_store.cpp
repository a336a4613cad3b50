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
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;
// Room the file's text is given beyond the file's size: the read that
// finds the end needs no more.
constexpr std::size_t kReadChunk = 64 * 1024;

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
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;  // first run
    loadError_ = "can't read " + path_ + ": " + errnoText(errno);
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
        loadError_ = "can't read " + path_ + ": " + errnoText(errno);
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
  if (MoveAside(path_, &movedAside_)) {
    if (!movedAside_.empty())
      std::fprintf(stderr, "lumbra: the unreadable settings file was moved to %s\n", movedAside_.c_str());
    return true;
  }
  std::fprintf(stderr, "lumbra: can't move %s aside (%s); settings are not saved over it\n", path_.c_str(),
               errnoText(errno).c_str());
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
  // A settings file kept elsewhere through a symbolic link of the user's
  // stays there; a link planted by somebody else is replaced.
  std::string target = SaveTarget(path_);

  std::string error;
  if (!MakeDirectories(DirName(target), &error)) {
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
