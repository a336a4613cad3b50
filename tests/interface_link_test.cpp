// A network interface standing in for the dial-up link, against fixture
// /sys and /proc trees (and copies of them changed by the test): what the
// dial-up operations see of it, the default route "auto" follows, the
// switch between pppd and an interface, and the meter running on them.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/kernel/dialup_link.h"
#include "platform/core/platform.h"
#include "platform/linux/default_route.h"
#include "platform/linux/interface_link.h"
#include "platform/linux/link_switch.h"
#include "probes/intermet.h"
#include "tests/temp_tree.h"

using namespace lumbra;
using linuxp::DefaultRoute;
using linuxp::InterfaceLink;
using linuxp::LinkSwitch;
using linuxp::PppDialup;

namespace {

const std::string kFixtures = std::string(LUMBRA_FIXTURES) + "/";

class Tree : public TempTree {
 public:
  Tree() : TempTree("net", kFixtures + "net"), root(path().string()) {}
  std::string sys() const { return root + "/sys"; }
  std::string proc() const { return root + "/proc"; }
  std::string root;
};

std::unique_ptr<InterfaceLink> reader(const Tree& t, const std::string& link) {
  auto r = std::make_unique<InterfaceLink>(t.sys(), t.proc(), false);
  r->watch(link);
  return r;
}

DWORD le32(const std::array<BYTE, kDialupRecordSize>& r, std::size_t at) {
  return static_cast<DWORD>(r[at] | r[at + 1] << 8 | r[at + 2] << 16 | static_cast<DWORD>(r[at + 3]) << 24);
}

// What the meter's discovery and read come to for the interface watched.
struct Seen {
  bool program = false;
  bool link = false;
  bool read = false;
  DWORD speed = 0, received = 0, sent = 0;
};

Seen look(InterfaceLink& r) {
  Seen s;
  auto snapshot = r.processSnapshot();
  if (!snapshot || snapshot->empty()) return s;
  const DialupProcess& p = snapshot->front();
  s.program = std::string(p.exeFile).find(r.programName()) != std::string::npos;
  HANDLE process = r.openProcess(p.processId);
  HANDLE link = r.statusLink(p.processId);
  s.link = link != 0 && r.linkExists(link);
  std::array<BYTE, kDialupRecordSize> record{};
  s.read = link != 0 && r.readStatus(process, link, record.data());
  if (s.read) {
    s.speed = le32(record, kDialupSpeedOffset);
    s.received = le32(record, kDialupReceivedOffset);
    s.sent = le32(record, kDialupSentOffset);
  }
  r.closeProcess(process);
  return s;
}

}  // namespace

TEST(InterfaceLink, EachKindOfInterfaceAsTheDialupOperationsSeeIt) {
  struct Case {
    const char* link;
    bool program, link_up;
    DWORD speed, received, sent;
  };
  const Case cases[] = {
      // 1 Gbit/s, as fast as the graph draws; the received count's low 32 bits.
      {"enp3s0", true, true, 80'000, 1000, 5000},
      // No speed from the driver: 0, which the meter takes as unknown.
      {"wlan0", true, true, 0, 200, 300},
      // No cable: the program runs, its link doesn't.
      {"enp4s0", true, false, 0, 0, 0},
      // A tunnel: state unknown, carrier present.
      {"tun0", true, true, 0, 70, 80},
      // Tunnels in state unknown without carrier, or with none to read: down.
      {"tun1", true, false, 0, 0, 0},
      {"tun2", true, false, 0, 0, 0},
      // 10 Gbit/s, beyond the record's 32 bits: as fast as the graph draws.
      {"veth0", true, true, 80'000, 10, 20},
      // No such interface, and names that are no interface's: no program.
      {"eth9", false, false, 0, 0, 0},
      {"../net/lo", false, false, 0, 0, 0},
      {"averyveryverylongname", false, false, 0, 0, 0},
  };
  Tree t;
  const struct Tunnel {
    const char* name;
    const char* index;
    const char* carrier;  // null: no file
  } tunnels[] = {{"tun1", "6\n", "0\n"}, {"tun2", "7\n", nullptr}};
  for (const Tunnel& tunnel : tunnels) {
    const std::string dir = std::string("sys/class/net/") + tunnel.name + "/";
    t.write(dir + "ifindex", tunnel.index);
    t.write(dir + "type", "65534\n");
    t.write(dir + "operstate", "unknown\n");
    if (tunnel.carrier) t.write(dir + "carrier", tunnel.carrier);
    t.write(dir + "statistics/rx_bytes", "1\n");
    t.write(dir + "statistics/tx_bytes", "2\n");
  }
  for (const Case& c : cases) {
    Seen s = look(*reader(t, c.link));
    EXPECT_EQ(s.program, c.program) << c.link;
    EXPECT_EQ(s.link, c.link_up) << c.link;
    EXPECT_EQ(s.read, c.link_up) << c.link;
    EXPECT_EQ(s.speed, c.speed) << c.link;
    EXPECT_EQ(s.received, c.received) << c.link;
    EXPECT_EQ(s.sent, c.sent) << c.link;
  }
}

TEST(InterfaceLink, SpeedTextAsBitsPerSecond) {
  struct Case {
    const char* text;
    DWORD bits;
  };
  // Anything from 1 Mbit/s up is faster than the graph draws.
  const Case cases[] = {{"1", 80'000},
                        {"1000", 80'000},
                        {"2148", 80'000},
                        {"10000", 80'000},
                        {"-1", 0},
                        {"0", 0},
                        {"", 0},
                        {"100 Mb/s", 0},
                        {"99999999999999999999", 0}};
  for (const Case& c : cases) EXPECT_EQ(InterfaceLink::SpeedFromText(c.text), c.bits) << c.text;
}

TEST(InterfaceLink, AVanishedInterfaceIsALostLinkAndThenNoProgram) {
  Tree t;
  auto owned = reader(t, "enp3s0");
  InterfaceLink& r = *owned;
  auto snapshot = r.processSnapshot();
  ASSERT_EQ(snapshot->size(), 1u);
  const DWORD pid = snapshot->front().processId;
  HANDLE process = r.openProcess(pid);
  HANDLE link = r.statusLink(pid);
  ASSERT_NE(link, 0u);
  t.remove("sys/class/net/enp3s0");
  EXPECT_FALSE(r.linkExists(link));
  std::array<BYTE, kDialupRecordSize> record{};
  EXPECT_FALSE(r.readStatus(process, link, record.data()));
  EXPECT_TRUE(r.processSnapshot()->empty());
  EXPECT_EQ(r.openProcess(pid), 0u);
  // Made again under the same name: another interface, another program.
  t.write("sys/class/net/enp3s0/ifindex", "9\n");
  t.write("sys/class/net/enp3s0/operstate", "up\n");
  EXPECT_FALSE(r.linkExists(link));
  EXPECT_EQ(r.processSnapshot()->front().processId, 9u);
  EXPECT_NE(r.statusLink(9), link);
}

TEST(InterfaceLink, TheMachinesInterfacesWithoutLoopback) {
  Tree t;
  EXPECT_EQ(reader(t, "")->interfaces(), (std::vector<std::string>{"enp3s0", "enp4s0", "tun0", "veth0", "wlan0"}));
}

TEST(DefaultRoute, TheLowestMetricDefaultOfIpv4ElseIpv6) {
  Tree t;
  DefaultRoute route(t.proc(), false);
  // IPv4: enp3s0 (metric 100) before wlan0 (600); tun0's default rejects.
  EXPECT_EQ(route.interface(), "enp3s0");
  // Without an IPv4 default, IPv6's: wlan0 (0x200) before tun0 (0x400).
  t.write("proc/net/route",
          "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
          "enp3s0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n");
  EXPECT_EQ(route.interface(), "wlan0");
  // Neither: no interface. Garbled lines are skipped.
  t.write("proc/net/ipv6_route", "00000000000000000000000000000000 00 zz\n\n");
  t.write("proc/net/route", "Iface\tDestination\n!!\t00000000\t00000000\tXYZ\t0\t0\t0\t00000000\n");
  EXPECT_EQ(route.interface(), "");
  t.remove("proc/net");
  EXPECT_EQ(route.interface(), "");
}

// Of several defaults the lowest metric; of equals, the first listed.
TEST(DefaultRoute, TheLowestMetricOfEachTableTheFirstOfEquals) {
  const std::string v4Head = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  const auto v4 = [](const char* name, const char* metric) {
    return std::string(name) + "\t00000000\t0101A8C0\t0003\t0\t0\t" + metric + "\t00000000\t0\t0\t0\n";
  };
  const auto v6 = [](const char* name, const char* metric) {
    return "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
           "fe800000000000000000000000000001 " +
           std::string(metric) + " 00000001 00000000 00450003 " + name + "\n";
  };
  const struct Case {
    const char* what;
    std::string ipv4, ipv6;
    const char* expected;
  } cases[] = {
      {"IPv4, a lower metric later", v4Head + v4("wlan0", "600") + v4("eth0", "100"), "", "eth0"},
      {"IPv4, equal metrics", v4Head + v4("eth0", "100") + v4("wlan0", "100"), "", "eth0"},
      {"IPv6, a lower metric later", "", v6("wlan0", "00000400") + v6("eth0", "00000100"), "eth0"},
      {"IPv6, equal metrics", "", v6("eth0", "00000100") + v6("wlan0", "00000100"), "eth0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultRoute::FromIpv4Table(c.ipv4), c.ipv6.empty() ? c.expected : "") << c.what;
    EXPECT_EQ(DefaultRoute::FromIpv6Table(c.ipv6), c.ipv6.empty() ? "" : c.expected) << c.what;
  }
}

// In a network namespace of a child's own: the fixture's table is read
// again only once the kernel has announced a route change (lo brought up
// adds its local routes), not at every ask.
TEST(DefaultRoute, TheTablesAreReadAgainOnlyAfterARouteNotice) {
  enum Step { kOk, kNoNotices, kFirstRead, kReadWithoutNotice, kNoticeNotFollowed, kSkip = 77 };
  Tree t;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNET) != 0) ::_exit(kSkip);
    DefaultRoute route(t.proc(), true);
    if (!route.watching()) ::_exit(kNoNotices);
    if (route.interface() != "enp3s0") ::_exit(kFirstRead);
    t.write("proc/net/route",
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
    if (route.interface() != "enp3s0") ::_exit(kReadWithoutNotice);
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq lo{};
    std::strcpy(lo.ifr_name, "lo");
    if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &lo) != 0) ::_exit(kSkip);
    lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
    if (::ioctl(s, SIOCSIFFLAGS, &lo) != 0) ::_exit(kSkip);
    for (int i = 0; i < 100 && route.interface() != "wlan0"; ++i) ::usleep(10000);
    ::_exit(route.interface() == "wlan0" ? kOk : kNoticeNotFollowed);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kSkip) GTEST_SKIP() << "no network namespace of our own here";
  const char* steps[] = {"", "no routing notices socket", "the first read", "read again without a notice",
                         "the notice did not lead to a read"};
  EXPECT_EQ(WEXITSTATUS(status), kOk) << (WEXITSTATUS(status) < 5 ? steps[WEXITSTATUS(status)] : "?");
}

namespace {

// The real providers' core with only the link switch: enough to run the
// meter's tick by hand and choose links through the core.
class SwitchOnly : public Backend {
 public:
  explicit SwitchOnly(const Tree& t)
      : links(std::make_unique<PppDialup>(t.proc(), t.sys(), t.root + "/run"),
              std::make_unique<InterfaceLink>(t.sys(), t.proc(), false)) {
    Platform p;
    p.dialup = &links;
    p.links = &links;
    install(p);
  }
  ~SwitchOnly() override { uninstall(); }
  LinkSwitch links;
};

struct Recorder {
  explicit Recorder(TInterMeter& m) {
    m.OnConnect = [this] { events.push_back("connect"); };
    m.OnDisconnect = [this] { events.push_back("disconnect"); };
    m.OnScan = [this] { events.push_back("scan"); };
  }
  std::vector<std::string> take() { return std::exchange(events, {}); }
  std::vector<std::string> events;
};

const std::vector<std::string> kScan{"scan"};
const std::vector<std::string> kConnect{"connect", "scan"};
const std::vector<std::string> kDisconnect{"disconnect", "scan"};

}  // namespace

TEST(LinkSwitch, TheMeterFollowsTheChosenInterfaceAndTheDialupProgramByDefault) {
  Tree t;
  SwitchOnly backend(t);
  TInterMeter meter(nullptr);
  Recorder r(meter);

  EXPECT_EQ(SelectedDialupLink(), "");
  meter.MeterTick(nullptr);  // no pppd on this machine
  EXPECT_EQ(r.take(), kScan);
  EXPECT_EQ(meter.Received(), 0);

  SelectDialupLink("enp3s0");
  EXPECT_EQ(SelectedDialupLink(), "enp3s0");
  meter.MeterTick(nullptr);  // found: waiting for traffic
  EXPECT_EQ(r.take(), kScan);
  EXPECT_EQ(meter.Received(), 1000);
  EXPECT_EQ(meter.Sent(), 5000);
  EXPECT_EQ(meter.Speed(), 80'000);
  t.write("sys/class/net/enp3s0/statistics/rx_bytes", "4294969296\n");
  meter.MeterTick(nullptr);
  EXPECT_EQ(r.take(), kConnect);
  EXPECT_EQ(meter.Received(), 2000);

  // Cable out: lost; back in: found again, and traffic connects.
  t.write("sys/class/net/enp3s0/operstate", "down\n");
  meter.MeterTick(nullptr);
  EXPECT_EQ(r.take(), kDisconnect);
  EXPECT_FALSE(meter.Connected());
  t.write("sys/class/net/enp3s0/operstate", "up\n");
  meter.MeterTick(nullptr);
  EXPECT_EQ(r.take(), kScan);
  t.write("sys/class/net/enp3s0/statistics/rx_bytes", "3000\n");
  meter.MeterTick(nullptr);
  EXPECT_EQ(r.take(), kConnect);

  // Back to the dial-up program: the interface's link is lost at once.
  SelectDialupLink("");
  meter.MeterTick(nullptr);
  EXPECT_EQ(r.take(), kDisconnect);
  meter.MeterTick(nullptr);
  EXPECT_EQ(r.take(), kScan);
}

TEST(LinkSwitch, AutomaticFollowsTheDefaultRoutesInterface) {
  Tree t;
  SwitchOnly backend(t);
  TInterMeter meter(nullptr);
  Recorder r(meter);

  SelectDialupLink(kDialupLinkAuto);
  meter.MeterTick(nullptr);
  EXPECT_EQ(meter.Received(), 1000);  // enp3s0's
  t.write("sys/class/net/enp3s0/statistics/rx_bytes", "1500\n");
  meter.MeterTick(nullptr);
  EXPECT_EQ(r.take(), (std::vector<std::string>{"scan", "connect", "scan"}));

  // The wired default goes: wlan0's route is the default now. The link
  // on enp3s0 is lost and wlan0's found in the same tick.
  t.write("proc/net/route",
          "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
          "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
  meter.MeterTick(nullptr);
  EXPECT_EQ(r.take(), kDisconnect);
  EXPECT_EQ(meter.Received(), 200);
  EXPECT_EQ(meter.Sent(), 300);

  // No default route at all: no program.
  t.write("proc/net/route", "Iface\tDestination\n");
  t.write("proc/net/ipv6_route", "");
  meter.MeterTick(nullptr);
  EXPECT_EQ(r.take(), kDisconnect);
  meter.MeterTick(nullptr);
  EXPECT_EQ(r.take(), kScan);
}

TEST(LinkSwitch, ListsTheInterfacesThroughTheCore) {
  Tree t;
  SwitchOnly backend(t);
  EXPECT_EQ(EnumNetworkLinks(), (std::vector<std::string>{"enp3s0", "enp4s0", "tun0", "veth0", "wlan0"}));
}
