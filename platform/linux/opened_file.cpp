/*
 * Opens a regular file for reading and notices when its name is switched meanwhile. Open looks at
 * the name, opens it, looks again and then examines the descriptor, turning each outcome into a
 * State. The object owns the descriptor, so results other than Opened may hold one too until
 * destroyed.
 */
#include "platform/linux/opened_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace lumbra::linuxp {

namespace {

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
constexpr uid_t kSystemOwner = 0;

bool sameEntry(const struct stat& a, const struct stat& b) {
  // The owner is compared as well, since the inode number of a removed entry can be reused.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_uid == b.st_uid;
}

}  // namespace

bool TrustedLinkOwner(uid_t uid) { return uid == geteuid() || uid == kSystemOwner; }

OpenedFile OpenedFile::Open(const std::string& path) {
  OpenedFile file;
  auto failed = [&](int e) {
    file.error_ = e;
    file.state_ = (e == ENOENT || e == ENOTDIR) ? State::Missing : State::Failed;
    return std::move(file);
  };
  struct stat named {};
  if (lstat(path.c_str(), &named) != 0) return failed(errno);
  if (S_ISLNK(named.st_mode) && !TrustedLinkOwner(named.st_uid)) {
    file.state_ = State::ForeignLink;
    return file;
  }
  // Refused before it is opened: opening a device can do things.
  if (!S_ISLNK(named.st_mode) && !S_ISREG(named.st_mode)) {
    file.state_ = S_ISDIR(named.st_mode) ? State::Directory : State::NotAFile;
    return file;
  }
  const bool link = S_ISLNK(named.st_mode);
  // O_NOFOLLOW is left out only for a link whose owner was accepted above. Otherwise a link that
  // replaced the file makes the open fail with ELOOP.
  file.fd_ = open(path.c_str(), kReadFlags | (link ? 0 : O_NOFOLLOW));
  if (file.fd_ < 0) {
    // ELOOP: a link put in the file's place since the look.
    if (errno == ELOOP) {
      file.state_ = State::ForeignLink;
      return file;
    }
    return failed(errno);
  }
  // The name must still be what was looked at: a link swapped in meanwhile
  // is somebody else's until shown otherwise.
  struct stat now {};
  if (lstat(path.c_str(), &now) != 0 || !sameEntry(now, named)) {
    file.state_ = State::ForeignLink;
    return file;
  }
  // For a link, the looks above judged only the link itself; this one tells what it led to.
  if (fstat(file.fd_, &file.status_) != 0) return failed(errno);
  if (S_ISDIR(file.status_.st_mode))
    file.state_ = State::Directory;
  else if (!S_ISREG(file.status_.st_mode))
    file.state_ = State::NotAFile;
  else
    file.state_ = State::Opened;
  return file;
}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : state_(other.state_), fd_(std::exchange(other.fd_, -1)), status_(other.status_), error_(other.error_) {}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before it is overwritten, or it would leak. The
    // moved-from object is left with -1 and closes nothing.
    if (fd_ >= 0) close(fd_);
    state_ = other.state_;
    fd_ = std::exchange(other.fd_, -1);
    status_ = other.status_;
    error_ = other.error_;
  }
  return *this;
}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace lumbra::linuxp
