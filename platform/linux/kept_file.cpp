#include "platform/linux/kept_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lumbra::linuxp {

KeptFile::KeptFile(std::string path, std::size_t limit) : path_(std::move(path)), limit_(limit) {}

KeptFile::~KeptFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool KeptFile::readFromStart() {
  // procfs and sysfs hand out a small file whole to a read that has room
  // for it, so a read that leaves room over is the end: one system call for
  // the usual case, and the loop only for a file that outgrew the buffer.
  if (buf_.size() < 512) buf_.resize(512);
  std::size_t have = 0;
  for (;;) {
    const std::size_t room = buf_.size() - have;
    const ssize_t n = ::pread(fd_, buf_.data() + have, room, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    have += static_cast<std::size_t>(n);
    if (have > limit_) return false;
    if (n == 0 || static_cast<std::size_t>(n) < room) break;
    buf_.resize(buf_.size() * 2);
  }
  len_ = have;
  return true;
}

std::optional<std::string_view> KeptFile::read() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return std::nullopt;
    if (readFromStart()) return std::string_view(buf_.data(), len_);
    // A descriptor gone stale (its device or mount went away): open the
    // file once more.
    ::close(fd_);
    fd_ = -1;
  }
  return std::nullopt;
}

}  // namespace lumbra::linuxp
