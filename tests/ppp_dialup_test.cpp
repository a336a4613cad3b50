// The Linux dial-up source against fixture /proc, /sys and /run trees (and
// copies of them changed by the test), and the meter running on it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/platform.h"
#include "platform/linux/ppp_dialup.h"
#include "probes/intermet.h"
#include "tests/temp_tree.h"

using namespace lumbra;
using linuxp::PppDialup;
namespace fs = std::filesystem;

namespace {

const std::string kFixtures = std::string(LUMBRA_FIXTURES) + "/ppp/";

PppDialup source(const std::string& root) { return PppDialup(root + "/proc", root + "/sys", root + "/run"); }

using std::chrono::nanoseconds;
using namespace std::chrono_literals;

// A source on the tree whose boot clock reads `now`.
PppDialup source(const std::string& root, const nanoseconds& now) {
  return PppDialup(root + "/proc", root + "/sys", root + "/run", [&now] { return now; });
}

// A time since boot in the clock ticks of /proc/<pid>/stat.
unsigned long long ticks(nanoseconds t) {
  return static_cast<unsigned long long>(t / (nanoseconds(1s) / ::sysconf(_SC_CLK_TCK)));
}

// The program the snapshot names for a pid; "(not listed)" when it names none.
std::string programOf(PppDialup& d, DWORD pid) {
  auto snapshot = d.processSnapshot();
  if (!snapshot) return "(no snapshot)";
  for (const auto& p : *snapshot)
    if (p.processId == pid) return p.exeFile;
  return "(not listed)";
}

// A copy of a fixture tree the test may change; removed afterwards.
class Tree : public TempTree {
 public:
  explicit Tree(const std::string& fixture) : TempTree("ppp", kFixtures + fixture), root(path().string()) {}

  // The stat line of a process that started `start` ticks after boot; the
  // command name holds what trips a careless parser.
  void stat(DWORD pid, unsigned long long start) const {
    write("proc/" + std::to_string(pid) + "/stat",
          std::to_string(pid) + " (a (b) c) S 1 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 " + std::to_string(start) +
              " 9000000 200 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 1 0 0 0 0 0\n");
  }
  // Points `relative` at `target`, in place of whatever was there.
  void link(const std::string& relative, const std::string& target) const {
    fs::remove(*this / relative);
    fs::create_symlink(target, *this / relative);
  }
  // A second interface with its counters.
  void addInterface(const std::string& name, int ifindex, const std::string& rx, const std::string& tx) const {
    write("sys/class/net/" + name + "/ifindex", std::to_string(ifindex) + "\n");
    write("sys/class/net/" + name + "/statistics/rx_bytes", rx);
    write("sys/class/net/" + name + "/statistics/tx_bytes", tx);
  }

  std::string root;
};

struct Record {
  std::array<BYTE, kDialupRecordSize> bytes;
  Record() { bytes.fill(0xEE); }
  DWORD at(std::size_t offset) const {
    return static_cast<DWORD>(bytes[offset]) | static_cast<DWORD>(bytes[offset + 1]) << 8 |
           static_cast<DWORD>(bytes[offset + 2]) << 16 | static_cast<DWORD>(bytes[offset + 3]) << 24;
  }
  bool untouched() const {
    for (BYTE b : bytes)
      if (b != 0xEE) return false;
    return true;
  }
};

// Reads pppd 733's link in one go; nullopt when any step fails.
std::optional<Record> readLink(PppDialup& d) {
  HANDLE link = d.statusLink(733);
  HANDLE process = d.openProcess(733);
  Record r;
  bool ok = link && process && d.readStatus(process, link, r.bytes.data());
  d.closeProcess(process);
  if (!ok) return std::nullopt;
  return r;
}

}  // namespace

TEST(PppDialup, WithoutPppdThereIsNothingToFind) {
  PppDialup d = source(kFixtures + "none");
  auto snapshot = d.processSnapshot();
  ASSERT_TRUE(snapshot);
  // Numbered entries only, in pid order; exe where readable, else cmdline.
  ASSERT_EQ(snapshot->size(), 2u);
  EXPECT_EQ((*snapshot)[0].processId, 1u);
  EXPECT_EQ((*snapshot)[0].exeFile, "/usr/lib/systemd/systemd");
  EXPECT_EQ((*snapshot)[1].processId, 57u);
  EXPECT_EQ((*snapshot)[1].exeFile, "/usr/sbin/sshd");
  EXPECT_EQ(d.statusLink(57), 0u);
  EXPECT_EQ(d.statusLink(1), 0u);

  PppDialup missing = source(kFixtures + "does-not-exist");
  EXPECT_FALSE(missing.processSnapshot());
  EXPECT_EQ(missing.openProcess(1), 0u);
  EXPECT_EQ(missing.statusLink(1), 0u);
}

TEST(PppDialup, PppdStillDiallingHasNoLink) {
  PppDialup d = source(kFixtures + "idle");
  auto snapshot = d.processSnapshot();
  ASSERT_TRUE(snapshot);
  ASSERT_EQ(snapshot->size(), 2u);
  EXPECT_EQ((*snapshot)[1].processId, 733u);
  EXPECT_EQ((*snapshot)[1].exeFile, "/usr/sbin/pppd");
  EXPECT_NE(d.openProcess(733), 0u);
  EXPECT_EQ(d.statusLink(733), 0u);
}

TEST(PppDialup, ALiveLinkGivesItsCountersAndLineSpeed) {
  PppDialup d = source(kFixtures + "live");
  ASSERT_TRUE(d.processSnapshot());
  HANDLE link = d.statusLink(733);
  ASSERT_NE(link, 0u);
  EXPECT_EQ(d.statusLink(733), link);
  EXPECT_TRUE(d.linkExists(link));
  HANDLE process = d.openProcess(733);
  ASSERT_NE(process, 0u);
  EXPECT_EQ(d.openProcess(999), 0u);
  Record r;
  ASSERT_TRUE(d.readStatus(process, link, r.bytes.data()));
  // The fixture's fds aren't ttys: the rate comes from the command line.
  EXPECT_EQ(r.at(kDialupSpeedOffset), 115200u);
  // rx_bytes is 2^32 + 100: the record keeps the low 32 bits.
  EXPECT_EQ(r.at(kDialupReceivedOffset), 100u);
  EXPECT_EQ(r.at(kDialupSentOffset), 2048u);
  EXPECT_EQ(r.at(0), 0u);
  for (std::size_t i = 8; i < 28; ++i) EXPECT_EQ(r.bytes[i], 0) << i;

  // Without an open process, or through a closed one, nothing is read.
  Record none;
  EXPECT_FALSE(d.readStatus(0, link, none.bytes.data()));
  EXPECT_FALSE(d.readStatus(process, 0, none.bytes.data()));
  d.closeProcess(process);
  EXPECT_FALSE(d.readStatus(process, link, none.bytes.data()));
  EXPECT_TRUE(none.untouched());
}

TEST(PppDialup, ALinkEndsWithItsInterfaceOrItsProcess) {
  {
    Tree t("live");
    PppDialup d = source(t.root);
    HANDLE link = d.statusLink(733);
    HANDLE process = d.openProcess(733);
    ASSERT_NE(link, 0u);
    t.remove("sys/class/net/ppp0");
    EXPECT_FALSE(d.linkExists(link));
    Record r;
    EXPECT_FALSE(d.readStatus(process, link, r.bytes.data()));
    EXPECT_TRUE(r.untouched());
    EXPECT_EQ(d.statusLink(733), 0u);
  }
  {
    Tree t("live");
    PppDialup d = source(t.root);
    HANDLE link = d.statusLink(733);
    t.remove("proc/733");
    EXPECT_FALSE(d.linkExists(link));
  }
  {
    // The interface made again under the same name is another link.
    Tree t("live");
    PppDialup d = source(t.root);
    HANDLE link = d.statusLink(733);
    t.write("sys/class/net/ppp0/ifindex", "9\n");
    EXPECT_FALSE(d.linkExists(link));
    HANDLE again = d.statusLink(733);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, link);
    EXPECT_TRUE(d.linkExists(again));
  }
}

TEST(PppDialup, ThePidFilesNameTheInterface) {
  {
    // The per-link file carries the interface on its second line.
    Tree t("live");
    t.addInterface("ppp1", 6, "7\n", "8\n");
    t.write("run/ppp-isp.pid", "733\nppp1\n");
    PppDialup d = source(t.root);
    auto r = readLink(d);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at(kDialupReceivedOffset), 7u);
  }
  struct Case {
    const char* name;
    void (*change)(const Tree&);
    bool found;
  } cases[] = {
      // No pid file: the only ppp interface of the only pppd.
      {"guessed", [](const Tree& t) { t.remove("run/ppp0.pid"); }, true},
      {"stale pid file", [](const Tree& t) { t.write("run/ppp0.pid", "4000\n"); }, true},
      {"two pppd",
       [](const Tree& t) {
         t.remove("run/ppp0.pid");
         t.write("proc/900/cmdline", std::string("/usr/sbin/pppd\0call\0work\0", 25));
       },
       false},
      {"two interfaces",
       [](const Tree& t) {
         t.remove("run/ppp0.pid");
         t.addInterface("ppp1", 6, "7\n", "8\n");
       },
       false},
      // The pid file wins over guessing when there are several.
      {"two interfaces, pid file", [](const Tree& t) { t.addInterface("ppp1", 6, "7\n", "8\n"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t("live");
    c.change(t);
    PppDialup d = source(t.root);
    ASSERT_TRUE(d.processSnapshot());
    auto r = readLink(d);
    EXPECT_EQ(r.has_value(), c.found);
    if (r) {
      EXPECT_EQ(r->at(kDialupReceivedOffset), 100u);
    }
  }
}

TEST(PppDialup, GarbledFilesFailTheReadWithoutHarm) {
  struct Case {
    const char* file;
    std::string text;
    bool reads;
  } cases[] = {
      {"sys/class/net/ppp0/statistics/rx_bytes", "12abc\n", false},
      {"sys/class/net/ppp0/statistics/rx_bytes", "", false},
      {"sys/class/net/ppp0/statistics/rx_bytes", "-5\n", false},
      {"sys/class/net/ppp0/statistics/rx_bytes", std::string(100000, '7'), false},
      {"sys/class/net/ppp0/statistics/tx_bytes", "99999999999999999999999\n", false},
      {"sys/class/net/ppp0/statistics/tx_bytes", std::string("12\0 34", 6), false},
      {"sys/class/net/ppp0/statistics/tx_bytes", " 2048 \n", true},
      // A pid file that makes no sense is passed over; the guess still finds ppp0.
      {"run/ppp0.pid", "banana\n", true},
      {"run/ppp0.pid", "733\n../../etc\n", true},
      {"run/ppp0.pid", "", true},
      {"sys/class/net/ppp0/ifindex", "zz\n", true},
      {"proc/733/cmdline", "\xff\xfe no separators at all pppd", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.text.substr(0, 30));
    Tree t("live");
    t.write(c.file, c.text);
    PppDialup d = source(t.root);
    ASSERT_TRUE(d.processSnapshot());
    auto r = readLink(d);
    EXPECT_EQ(r.has_value(), c.reads);
  }
  // A process without a readable name isn't in the snapshot.
  Tree t("live");
  t.write("proc/733/cmdline", "");
  PppDialup d = source(t.root);
  auto snapshot = d.processSnapshot();
  ASSERT_TRUE(snapshot);
  ASSERT_EQ(snapshot->size(), 1u);
  EXPECT_EQ((*snapshot)[0].processId, 1u);
}

TEST(PppDialup, TheLineSpeedOnTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    DWORD speed;
  } cases[] = {
      {{"/dev/ttyS0", "115200", "mru", "1500"}, 115200},
      {{"ttyS1", "38400", "defaultroute"}, 38400},
      {{"holdoff", "300", "/dev/ttyUSB0", "57600"}, 57600},
      {{"mru", "1200"}, 0},
      {{"call", "isp"}, 0},
      {{"/dev/ttyS0", "1000000"}, 1000000},
      {{"/dev/ttyUSB0", "4000000", "crtscts"}, 4000000},
      {{"/dev/ttyS0", "40000000"}, 0},
      {{"/dev/ttyS0", "1234"}, 0},
      {{"/dev/ttyS0", "-9600"}, 0},
      {{"/dev/ttyS0", "99999999999999999999"}, 0},
      {{}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PppDialup::SpeedFromArguments(c.args), c.speed) << ::testing::PrintToString(c.args);
}

// A process keeps what it was found to run until its next look: on every
// scan while it is young, about once a minute after that. Through the
// executable link (pid 1) and through the command line (pid 57).
TEST(PppDialup, AProcessIsLookedAtAgainOnlyWhenItsLookIsDue) {
  const nanoseconds boot = 3600s;
  struct Case {
    const char* name;
    nanoseconds started;
    std::vector<std::pair<nanoseconds, bool>> seenAfter;  // time after the first scan, whether the exec shows
  } cases[] = {
      {"old",
       1s,
       {{1s, false},
        {PppDialup::kLookAgainAfter - 1s, false},
        {PppDialup::kLookAgainAfter + PppDialup::kLookSpread, true}}},
      // A fork is seen before its exec.
      {"young", boot - 1s, {{1s, true}}},
      {"young no longer", boot - PppDialup::kYoungFor - 1s, {{1s, false}}},
      {"start unknown", -1s, {{1s, false}}},
  };
  for (const Case& c : cases) {
    for (DWORD pid : {1u, 57u}) {
      SCOPED_TRACE(std::string(c.name) + ", pid " + std::to_string(pid));
      for (const auto& [after, shows] : c.seenAfter) {
        Tree t("none");
        if (c.started >= 0s) t.stat(pid, ticks(c.started));
        nanoseconds now = boot;
        PppDialup d = source(t.root, now);
        const std::string before = programOf(d, pid);
        ASSERT_NE(before, "(not listed)");
        if (pid == 1) {
          t.link("proc/1/exe", "/usr/sbin/pppd");
        } else {
          t.write("proc/57/cmdline", std::string("/usr/sbin/pppd\0", 15));
        }
        now = boot + 1s;
        (void)d.processSnapshot();
        now = boot + after;
        EXPECT_EQ(programOf(d, pid), shows ? "/usr/sbin/pppd" : before) << "after " << after.count() << " ns";
      }
    }
  }
}

// A young process is looked at when 1, 2, 4 and 8 s old, and about once a
// minute after that: an exec right after one look shows at the next, and
// not on the scans (once a second) between them.
TEST(PppDialup, AYoungProcessIsLookedAtWithABackOff) {
  const nanoseconds boot = 3600s;
  const nanoseconds spread = nanoseconds(PppDialup::kLookSpread) * (57 % 16) / 16;
  struct Case {
    nanoseconds execAfter;  // after the first scan, the look just before it
    nanoseconds shows;      // the next look
  } cases[] = {
      {0s, 1s}, {1s, 2s}, {2s, 4s}, {4s, 8s}, {8s, 8s + PppDialup::kLookAgainAfter + spread},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("exec after " + std::to_string(c.execAfter / 1s) + " s");
    Tree t("none");
    t.stat(57, ticks(boot));
    nanoseconds now = boot;
    PppDialup d = source(t.root, now);
    for (; now < boot + c.execAfter; now += 1s) ASSERT_EQ(programOf(d, 57), "/usr/sbin/sshd");
    ASSERT_EQ(programOf(d, 57), "/usr/sbin/sshd");
    t.write("proc/57/cmdline", std::string("/usr/sbin/pppd\0", 15));
    for (now += 1s; now < boot + c.shows; now += 1s)
      EXPECT_EQ(programOf(d, 57), "/usr/sbin/sshd") << "at " << (now - boot) / 1s << " s";
    EXPECT_EQ(programOf(d, 57), "/usr/sbin/pppd");
  }
}

// A pid under another /proc entry: the process it was when it started at
// the same time (only its entry was made anew), else a new one.
TEST(PppDialup, APidUsedAgainIsLookedAtAgain) {
  struct Case {
    const char* name;
    nanoseconds started;
    const char* program;
  } cases[] = {
      {"same start", 5s, "/usr/sbin/sshd"},
      {"later start", 900s, "/usr/sbin/pppd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t("none");
    t.stat(57, ticks(5s));
    nanoseconds now = 3600s;
    PppDialup d = source(t.root, now);
    ASSERT_EQ(programOf(d, 57), "/usr/sbin/sshd");
    // The new entry is made while the old one still stands: another inode.
    t.write("proc/57.new/cmdline", std::string("/usr/sbin/pppd\0", 15));
    fs::rename(t.root + "/proc/57", t.root + "/proc/57.old");
    fs::rename(t.root + "/proc/57.new", t.root + "/proc/57");
    t.remove("proc/57.old");
    t.stat(57, ticks(c.started));
    now += 1s;
    EXPECT_EQ(programOf(d, 57), c.program);
  }
}

// Also on later scans, which keep what earlier ones found.
TEST(PppDialup, TheRealProcListsThisProgram) {
  PppDialup d;
  for (int scan = 0; scan < 12; ++scan) {
    auto snapshot = d.processSnapshot();
    ASSERT_TRUE(snapshot);
    auto self = std::find_if(snapshot->begin(), snapshot->end(),
                             [](const DialupProcess& p) { return p.processId == static_cast<DWORD>(::getpid()); });
    ASSERT_NE(self, snapshot->end()) << "scan " << scan;
    EXPECT_EQ(self->exeFile, fs::read_symlink("/proc/self/exe").string());
  }
}

// A child seen between its fork and its exec is looked at again, and once
// gone it is no longer listed.
TEST(PppDialup, AChildSeenBeforeItsExecIsFollowed) {
  // The scans' clock starts at the child's start and moves on only to the
  // ages it is looked at while young (1 s, then 2 s), so each scan below
  // looks at it again, however long the machine stalls meanwhile.
  nanoseconds now = PppDialup::BootTime();
  // `execd` closes in the child at its exec, after its executable link has
  // changed.
  int go[2], execd[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe2(execd, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char x;
    ::close(go[1]);
    ::close(execd[0]);
    if (::read(go[0], &x, 1) == 1) ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(go[0]);
  ::close(execd[1]);
  struct Cleanup {
    pid_t child;
    int go, execd;
    ~Cleanup() {
      ::close(go);
      ::close(execd);
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  } cleanup{child, go[1], execd[0]};
  const std::string exe = "/proc/" + std::to_string(child) + "/exe";
  const std::string sleepProgram = fs::canonical("/bin/sleep").string();
  auto exeNow = [&] {
    std::error_code ec;
    return fs::read_symlink(exe, ec).string();
  };

  PppDialup d("/proc", "/sys", "/run", [&now] { return now; });
  EXPECT_EQ(programOf(d, static_cast<DWORD>(child)), fs::read_symlink("/proc/self/exe").string());
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  char none;
  while (::read(execd[0], &none, 1) < 0 && errno == EINTR) {
  }
  ASSERT_EQ(exeNow(), sleepProgram);
  now += PppDialup::kFirstYoungStep;
  EXPECT_EQ(programOf(d, static_cast<DWORD>(child)), sleepProgram);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  now += PppDialup::kFirstYoungStep;
  EXPECT_EQ(programOf(d, static_cast<DWORD>(child)), "(not listed)");
}

// A process started after a scan is listed at the next. One that has ended
// leaves the list at the next scan when it ran pppd (the scans keep looking
// at that one), any other within the period of whole listings.
TEST(PppDialup, ProcessesComeAndGo) {
  Tree t("none");
  const std::string pppd = t.root + "/pppd";
  fs::copy_file("/bin/sleep", pppd);
  struct Case {
    const char* name;
    std::string program;
    nanoseconds goneAfter;
  } cases[] = {
      {"pppd", pppd, 0s},
      {"another program", fs::canonical("/bin/sleep").string(), PppDialup::kListAllEvery},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An hour on: every process is old, so none is looked at for its youth.
    nanoseconds now = PppDialup::BootTime() + 1h;
    PppDialup d("/proc", "/sys", "/run", [&now] { return now; });
    ASSERT_EQ(programOf(d, static_cast<DWORD>(::getpid())), fs::read_symlink("/proc/self/exe").string());

    pid_t child = 0;
    char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
    ASSERT_EQ(::posix_spawn(&child, c.program.c_str(), nullptr, nullptr, argv, environ), 0);
    struct Cleanup {
      pid_t child;
      ~Cleanup() {
        if (::kill(child, SIGKILL) == 0) ::waitpid(child, nullptr, 0);
      }
    } cleanup{child};
    const std::string exe = "/proc/" + std::to_string(child) + "/exe";
    std::error_code ec;
    for (int i = 0; i < 500 && fs::read_symlink(exe, ec) != c.program; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(fs::read_symlink(exe, ec), c.program);
    EXPECT_EQ(programOf(d, static_cast<DWORD>(child)), c.program);
    // Until it is no longer young, every scan looks at it anyway.
    now += PppDialup::kYoungFor;
    EXPECT_EQ(programOf(d, static_cast<DWORD>(child)), c.program);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    now += c.goneAfter;
    EXPECT_EQ(programOf(d, static_cast<DWORD>(child)), "(not listed)");
  }
}

// Another user's process: its executable link is not ours to read, so its
// command line names the program; that line stays open between scans and
// still shows the program after an exec. Needs root, to start a process
// the scan (then run as nobody) may not look into. The scans see a process
// table holding the child alone, so the kept lines last however many other
// users' processes the machine runs.
TEST(PppDialup, AnotherUsersProgramIsFollowedThroughItsCommandLine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  // The scans' clock starts at the child's start and moves on only to the
  // ages it is looked at while young (1 s, then 2 s), so each scan below
  // looks at it again, however long the machine stalls meanwhile.
  nanoseconds now = PppDialup::BootTime();
  // Each program says so once it runs (the first "sh", then "/bin/sh"), on
  // `told`; the first goes on to the second when `go` gets a line.
  int go[2], told[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(told), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(go[0], 0);
    ::dup2(told[1], 3);
    ::close(go[0]);
    ::close(go[1]);
    ::close(told[0]);
    ::close(told[1]);
    ::execl("/bin/sh", "sh", "-c", "echo >&3; read x; exec /bin/sh -c 'echo >&3; read y'", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(go[0]);
  ::close(told[1]);
  struct Cleanup {
    pid_t child;
    int go, told;
    ~Cleanup() {
      // The tests after this one must not run as nobody.
      if (::geteuid() != 0 && ::seteuid(0) != 0) ADD_FAILURE() << "couldn't take root back";
      ::close(go);
      ::close(told);
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  } cleanup{child, go[1], told[0]};
  auto running = [&] {
    char line = 0;
    ssize_t n;
    while ((n = ::read(told[0], &line, 1)) < 0 && errno == EINTR) {
    }
    return n == 1 && line == '\n';
  };
  const std::string cmdline = "/proc/" + std::to_string(child) + "/cmdline";
  auto seen = [&](PppDialup& d) {
    auto snapshot = d.processSnapshot();
    if (!snapshot) return std::string("(no snapshot)");
    for (const auto& p : *snapshot)
      if (p.processId == static_cast<DWORD>(child)) return p.exeFile;
    return std::string("(not listed)");
  };
  auto keptOpen = [&] {
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (fs::read_symlink(fd.path(), ec).string() == cmdline) return true;
    }
    return false;
  };
  ASSERT_TRUE(running());
  TempTree table("ppp-table");
  fs::create_symlink("/proc/" + std::to_string(child), table / std::to_string(child));
  fs::create_symlink("/proc/loadavg", table / "loadavg");
  fs::permissions(table.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  PppDialup d(table.path().string(), "/sys", "/run", [&now] { return now; });
  ASSERT_EQ(::seteuid(65534), 0);
  ASSERT_EQ(::access(table.path().c_str(), X_OK), 0) << "nobody can't reach " << table.path();
  EXPECT_EQ(seen(d), "sh");
  EXPECT_TRUE(keptOpen());
  ASSERT_EQ(::write(go[1], "\n", 1), 1);
  ASSERT_TRUE(running());
  now += PppDialup::kFirstYoungStep;
  EXPECT_EQ(seen(d), "/bin/sh");
  EXPECT_TRUE(keptOpen());
  ASSERT_EQ(::seteuid(0), 0);
  // Once it is gone its line is let go.
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  now += PppDialup::kFirstYoungStep;
  EXPECT_EQ(seen(d), "(not listed)");
  EXPECT_FALSE(keptOpen());
}

namespace {

// The real providers' core with only the dial-up source: enough to run the
// meter's tick by hand.
class DialupOnly : public Backend {
 public:
  explicit DialupOnly(const std::string& root) : dialup(source(root)) {
    Platform p;
    p.dialup = &dialup;
    install(p);
  }
  ~DialupOnly() override { uninstall(); }
  PppDialup dialup;
};

}  // namespace

TEST(PppDialup, TheMeterFollowsALinkOnTheTree) {
  Tree t("live");
  DialupOnly backend(t.root);
  TInterMeter meter(nullptr);
  std::vector<std::string> events;
  meter.OnConnect = [&] { events.push_back("connect"); };
  meter.OnDisconnect = [&] { events.push_back("disconnect"); };
  meter.OnScan = [&] { events.push_back("scan"); };

  meter.MeterTick(nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"scan"}));
  EXPECT_EQ(meter.Received(), 100);
  EXPECT_EQ(meter.Sent(), 2048);
  EXPECT_EQ(meter.Speed(), 115200);

  t.write("sys/class/net/ppp0/statistics/rx_bytes", "4294968000\n");
  events.clear();
  meter.MeterTick(nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"connect", "scan"}));
  EXPECT_TRUE(meter.Connected());
  EXPECT_EQ(meter.Received(), 704);

  t.remove("sys/class/net/ppp0");
  events.clear();
  meter.MeterTick(nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"disconnect", "scan"}));
  EXPECT_FALSE(meter.Connected());
  EXPECT_EQ(meter.Received(), 704);
}
