// The interface the default route goes out of: IPv4's (/proc/net/route),
// else IPv6's (/proc/net/ipv6_route); of several, the one with the lowest
// metric. The tables are read again only after the kernel has announced a
// route change on a routing netlink socket, which is looked at (without
// waiting) when the interface is asked for; where no such socket can be
// had, the tables are read at every ask.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/kept_file.h"

namespace lumbra::linuxp {

class DefaultRoute {
 public:
  // `watch`: listen for the kernel's route notices (false for fixture trees).
  explicit DefaultRoute(const std::string& procRoot = "/proc", bool watch = true);
  ~DefaultRoute();
  DefaultRoute(const DefaultRoute&) = delete;
  DefaultRoute& operator=(const DefaultRoute&) = delete;

  // Empty when there is no default route.
  const std::string& interface();

  // The default route's interface in the text of each table; empty when it
  // has none.
  static std::string FromIpv4Table(std::string_view table);
  static std::string FromIpv6Table(std::string_view table);

  // Whether route notices are listened for.
  bool watching() const { return socket_ >= 0; }

 private:
  bool routesChanged();
  void readTables();

  KeptFile ipv4_, ipv6_;
  int socket_ = -1;
  bool known_ = false;
  std::string interface_;
};

}  // namespace lumbra::linuxp
