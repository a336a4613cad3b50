// The address of a Unix socket at a path of any length. An address holds at
// most 107 bytes of path; a longer one (a runtime directory deep in a build
// tree or a home directory) is reached through a descriptor of its directory
// as "/proc/self/fd/N/<file>", which bind() and connect() resolve as any path.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace lumbra::linuxp {

class UnixSocketAddress {
 public:
  // The longest path an address holds as it is (room for the ending zero).
  static constexpr std::size_t kMaxPathBytes = sizeof(sockaddr_un{}.sun_path) - 1;

  explicit UnixSocketAddress(const std::string& path);
  ~UnixSocketAddress();
  UnixSocketAddress(const UnixSocketAddress&) = delete;
  UnixSocketAddress& operator=(const UnixSocketAddress&) = delete;

  // False when neither form can name the path (its directory can't be
  // opened, or its file name alone is too long); errno says why.
  bool valid() const { return valid_; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t size() const { return sizeof address_; }

  // The most bytes a socket's file name may have so that it can be reached
  // in any directory.
  static std::size_t maxFileNameBytes();

 private:
  bool set(const std::string& path);

  sockaddr_un address_{};
  int directory_ = -1;  // held while the address is in use
  bool valid_ = false;
};

}  // namespace lumbra::linuxp
