// The network link readers over /proc and /sys stand-ins: the routing
// tables (the default route's interface), and an interface's state,
// carrier, index, type, speed and counters. The first byte of an input picks
// the file it becomes; the others hold what a wired link leaves.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fixture_tree.h"
#include "platform/core/network_links.h"
#include "platform/linux/default_route.h"
#include "platform/linux/interface_link.h"

namespace {

constexpr lumbra::fuzz::TreeFile kFiles[] = {
    {"proc/net/route",
     "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
     "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"},
    {"proc/net/ipv6_route",
     "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
     "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 eth0\n"},
    {"sys/class/net/eth0/operstate", "up\n"},
    {"sys/class/net/eth0/carrier", "1\n"},
    {"sys/class/net/eth0/ifindex", "2\n"},
    {"sys/class/net/eth0/type", "1\n"},
    {"sys/class/net/eth0/speed", "1000\n"},
    {"sys/class/net/eth0/statistics/rx_bytes", "4294969296\n"},
    {"sys/class/net/eth0/statistics/tx_bytes", "5000\n"},
};

// One meter tick's worth of calls, as the traffic meter makes them.
void tick(lumbra::linuxp::InterfaceLink& link) {
  using namespace lumbra;
  auto processes = link.processSnapshot();
  if (!processes) return;
  for (const DialupProcess& p : *processes) {
    const HANDLE process = link.openProcess(p.processId);
    const HANDLE status = link.statusLink(p.processId);
    BYTE record[kDialupRecordSize];
    if (process && status && link.linkExists(status)) (void)link.readStatus(process, status, record);
    if (process) link.closeProcess(process);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumbra;
  static fuzz::FixtureTree tree;
  const std::string_view input = lumbra::fuzz::WriteTreeWithInput(tree, kFiles, data, size);

  (void)linuxp::DefaultRoute::FromIpv4Table(input);
  (void)linuxp::DefaultRoute::FromIpv6Table(input);
  (void)linuxp::InterfaceLink::SpeedFromText(input);

  linuxp::InterfaceLink link(tree.path("sys"), tree.path("proc"), false);
  (void)link.interfaces();
  for (const char* which : {"eth0", kDialupLinkAuto}) {
    link.watch(which);
    tick(link);
    tick(link);
  }
  return 0;
}
