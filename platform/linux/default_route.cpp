#include "platform/linux/default_route.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/linux/proc_text.h"

namespace lumbra::linuxp {

namespace {

constexpr std::uint64_t kRouteUp = 0x0001;      // RTF_UP
constexpr std::uint64_t kRouteReject = 0x0200;  // RTF_REJECT
constexpr std::size_t kMaxTable = 1024 * 1024;

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    fields.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  return fields;
}

std::optional<std::uint64_t> hex(std::string_view s) {
  if (s.empty() || s.size() > 16) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    v = v << 4 | static_cast<std::uint64_t>(d);
  }
  return v;
}

bool allZero(std::string_view s) { return !s.empty() && s.find_first_not_of('0') == std::string_view::npos; }

// Of the lines that `pick` turns into (interface, metric), the interface
// with the lowest metric; the first of equals.
template <typename Pick>
std::string lowest(std::string_view table, Pick pick) {
  std::string best;
  std::uint64_t bestMetric = std::numeric_limits<std::uint64_t>::max();
  bool found = false;
  while (!table.empty()) {
    const std::size_t eol = std::min(table.find('\n'), table.size());
    const std::string_view line = table.substr(0, eol);
    table.remove_prefix(std::min(eol + 1, table.size()));
    std::string_view name;
    std::uint64_t metric = 0;
    if (!pick(fields(line), name, metric)) continue;
    if (!found || metric < bestMetric) {
      best = std::string(name);
      bestMetric = metric;
      found = true;
    }
  }
  return best;
}

}  // namespace

// Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT,
// addresses and flags in hexadecimal, the metric in decimal.
std::string DefaultRoute::FromIpv4Table(std::string_view table) {
  return lowest(table, [](const std::vector<std::string_view>& f, std::string_view& name, std::uint64_t& metric) {
    if (f.size() < 8 || !allZero(f[1]) || !allZero(f[7])) return false;
    auto flags = hex(f[3]);
    auto m = ParseDecimal(f[6]);
    if (!flags || !m || !(*flags & kRouteUp) || (*flags & kRouteReject)) return false;
    name = f[0];
    metric = *m;
    return true;
  });
}

// Destination, its prefix length, source, its prefix length, next hop,
// metric, references, use, flags, interface; all hexadecimal.
std::string DefaultRoute::FromIpv6Table(std::string_view table) {
  return lowest(table, [](const std::vector<std::string_view>& f, std::string_view& name, std::uint64_t& metric) {
    if (f.size() < 10 || !allZero(f[0]) || !allZero(f[1])) return false;
    auto flags = hex(f[8]);
    auto m = hex(f[5]);
    if (!flags || !m || !(*flags & kRouteUp) || (*flags & kRouteReject) || f[9] == "lo") return false;
    name = f[9];
    metric = *m;
    return true;
  });
}

DefaultRoute::DefaultRoute(const std::string& procRoot, bool watch)
    : ipv4_(procRoot + "/net/route", kMaxTable), ipv6_(procRoot + "/net/ipv6_route", kMaxTable) {
  if (!watch) return;
  socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (socket_ < 0) return;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket_);
    socket_ = -1;
  }
}

DefaultRoute::~DefaultRoute() {
  if (socket_ >= 0) ::close(socket_);
}

// Drains what the kernel announced; any notice (or notices lost to a full
// queue) means the tables may have changed.
bool DefaultRoute::routesChanged() {
  if (socket_ < 0) return true;
  std::array<char, 8192> buffer;
  bool changed = false;
  for (;;) {
    const ssize_t n = ::recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n > 0) {
      changed = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == ENOBUFS) {
      changed = true;
      continue;
    }
    return changed;
  }
}

void DefaultRoute::readTables() {
  interface_.clear();
  if (auto v4 = ipv4_.read()) interface_ = FromIpv4Table(*v4);
  if (interface_.empty())
    if (auto v6 = ipv6_.read()) interface_ = FromIpv6Table(*v6);
}

const std::string& DefaultRoute::interface() {
  // The first ask reads the tables; after it only announced changes do.
  const bool changed = routesChanged();
  if (!known_ || changed) {
    readTables();
    known_ = true;
  }
  return interface_;
}

}  // namespace lumbra::linuxp
