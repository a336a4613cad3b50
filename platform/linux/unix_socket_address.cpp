/*
 * Fills a Unix socket address from a path, directly when it fits. Otherwise set() opens the path's
 * directory and names the socket through that descriptor, which the object owns until its
 * destructor, so the address must not be used after the object is gone.
 */
#include "platform/linux/unix_socket_address.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace lumbra::linuxp {

namespace {

constexpr std::string_view kOwnDescriptors = "/proc/self/fd/";
// The longest "/proc/self/fd/N/": N is an int.
constexpr std::size_t kDescriptorPrefixMax = kOwnDescriptors.size() + sizeof "2147483647" - 1 + 1;

}  // namespace

UnixSocketAddress::UnixSocketAddress(const std::string& path) {
  address_.sun_family = AF_UNIX;
  valid_ = set(path);
}

UnixSocketAddress::~UnixSocketAddress() {
  if (directory_ >= 0) close(directory_);
}

// 107 bytes of path less a prefix of at most 25 (14 for "/proc/self/fd/", 10 digits, a slash)
// leave 82, whatever number the descriptor gets.
std::size_t UnixSocketAddress::maxFileNameBytes() { return kMaxPathBytes - kDescriptorPrefixMax; }

bool UnixSocketAddress::set(const std::string& path) {
  if (path.size() <= kMaxPathBytes) {
    std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
    return true;
  }
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    errno = ENAMETOOLONG;
    return false;
  }
  const std::string file = path.substr(slash + 1);
  if (file.size() > maxFileNameBytes()) {
    errno = ENAMETOOLONG;
    return false;
  }
  directory_ = open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) return false;
  const std::string reached = std::string(kOwnDescriptors) + std::to_string(directory_) + "/" + file;
  std::memcpy(address_.sun_path, reached.c_str(), reached.size() + 1);
  return true;
}

}  // namespace lumbra::linuxp
