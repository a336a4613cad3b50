// The pppd readers over /proc, /sys and /run stand-ins: the process's
// command line (the program it runs and the line speed named on it), its
// stat line (start time), the per-link pid file (pid and interface) and
// loadavg (the newest pid). The first byte of an input picks the file it
// becomes; the others hold what a running pppd leaves.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fixture_tree.h"
#include "platform/linux/ppp_dialup.h"

namespace {

using namespace std::string_view_literals;

constexpr lumbra::fuzz::TreeFile kFiles[] = {
    {"proc/733/cmdline", "/usr/sbin/pppd\0/dev/ttyS0\0" "115200\0mru\0" "1500\0defaultroute\0"sv},
    {"run/ppp0.pid", "733\nppp0\n"sv},
    {"proc/733/stat", "733 (pppd) S 1 733 733 0 -1 4194560 300 0 0 0 1 2 0 0 20 0 1 0 4242 5000000 300\n"sv},
    {"proc/loadavg", "0.00 0.01 0.05 1/120 733\n"sv},
};

void writeUsualTree(const lumbra::fuzz::FixtureTree& tree) {
  tree.write("proc/1/cmdline", "/sbin/init\0"sv);
  tree.write("sys/class/net/ppp0/ifindex", "7\n");
  tree.write("sys/class/net/ppp0/statistics/rx_bytes", "123456\n");
  tree.write("sys/class/net/ppp0/statistics/tx_bytes", "4294967300\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumbra;
  static lumbra::fuzz::FixtureTree tree;
  static const bool ready = (writeUsualTree(tree), true);
  (void)ready;
  lumbra::fuzz::WriteTreeWithInput(tree, kFiles, data, size);

  linuxp::PppDialup dialup(tree.path("proc"), tree.path("sys"), tree.path("run"),
                           [] { return std::chrono::nanoseconds(std::chrono::hours(1)); });
  (void)dialup.processSnapshot();
  const HANDLE process = dialup.openProcess(733);
  const HANDLE link = dialup.statusLink(733);
  BYTE record[kDialupRecordSize];
  if (process && link) (void)dialup.readStatus(process, link, record);
  if (process) dialup.closeProcess(process);
  return 0;
}
