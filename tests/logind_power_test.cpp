// Ending the system through logind, against a stand-in on a private bus
// the test starts and stops (never the machine's own system bus), and the
// shutdown right as CAP_SYS_BOOT in the effective set of a thread of the
// test's own.
#include <gtest/gtest.h>
#include <sys/capability.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/logind_power.h"
#include "tests/child_process.h"
#include "tests/temp_tree.h"

namespace lumbra::linuxp {
namespace {

using Lines = std::vector<std::string>;

// Restores an environment variable as it was.
class KeptVariable {
 public:
  // Keeps the pointer, not a copy of the name, so the name must outlive the object; the string
  // literals used here do.
  explicit KeptVariable(const char* name) : name_(name) {
    // Copied, because later setenv or unsetenv calls may invalidate what getenv returned. A
    // variable that was not set leaves value_ empty, which the destructor tells apart from one set
    // to an empty string.
    if (const char* v = std::getenv(name)) value_ = v;
  }
  ~KeptVariable() {
    if (value_)
      setenv(name_, value_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

class LogindPowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    daemon_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "dbus-daemon", "--config-file=" LUMBRA_FIXTURES "/dbus/private-bus.conf", "--address=" + address_,
        "--nofork", "--print-address"});
    // Waits for the daemon to print its address, so no test connects before the bus listens. The
    // printed line may carry a guid after the address, hence a prefix check.
    const std::optional<std::string> printed = daemon_->readLine();
    ASSERT_TRUE(printed && printed->starts_with(address_)) << "the private bus did not start";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    // With an inherited session id, LogOff would name that session instead of looking one up by
    // process id.
    unsetenv("XDG_SESSION_ID");
  }
  void TearDown() override {
    for (auto* process : {&login1_, &daemon_}) {
      if (!*process) continue;
      (*process)->kill(SIGTERM);
      (*process)->wait();
    }
  }

  void StartLogin1(const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv{BuiltProgram("lumbra_login1_standin"), "--record", record_};
    argv.insert(argv.end(), options.begin(), options.end());
    login1_ = std::make_unique<ChildProcess>(argv);
    ASSERT_EQ(login1_->readLine(), "ready");
  }

  // Every request goes to the private bus, or the test stops here.
  bool Request(SystemEnd how, bool force = true) {
    const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Besides the bus itself, any address inside the test's own tree passes, which lets a test
    // point at a socket that doesn't exist there.
    if (!bus || (std::string(bus) != address_ && std::string(bus).find(tree_.path().string()) == std::string::npos)) {
      ADD_FAILURE() << "DBUS_SYSTEM_BUS_ADDRESS does not name the test's private bus; not asking";
      return false;
    }
    return LogindPower().requestEnd(how, force);
  }

  // Reads the file afresh on each call; a record not yet written gives an empty list.
  Lines Recorded() const {
    Lines lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Declared first, so the variables are saved before SetUp changes them and restored after the
  // other members are gone. tree_ must stay above address_ and record_, whose initialisers use its
  // path.
  KeptVariable keptBus_{"DBUS_SYSTEM_BUS_ADDRESS"};
  KeptVariable keptSession_{"XDG_SESSION_ID"};
  TempTree tree_{"logind"};
  std::string address_ = "unix:path=" + (tree_ / "system_bus").string();
  std::string record_ = (tree_ / "record").string();
  std::unique_ptr<ChildProcess> daemon_;
  std::unique_ptr<ChildProcess> login1_;
};

// The recorded argument is "false" for force true and force false alike: force doesn't turn into
// logind's interactive flag.
TEST_F(LogindPowerTest, PowerOffAndRebootAskOnceEachWithoutInteraction) {
  StartLogin1();
  EXPECT_TRUE(Request(SystemEnd::PowerOff, true));
  EXPECT_EQ(Recorded(), (Lines{"PowerOff false"}));
  EXPECT_TRUE(Request(SystemEnd::Reboot, false));
  EXPECT_EQ(Recorded(), (Lines{"PowerOff false", "Reboot false"}));
}

TEST_F(LogindPowerTest, LogOffEndsTheOwnSession) {
  StartLogin1({"--session-id", "c9"});
  EXPECT_TRUE(Request(SystemEnd::LogOff));
  // Without XDG_SESSION_ID the session is found through this process's id, and the answer, c9, is
  // what gets terminated.
  EXPECT_EQ(Recorded(), (Lines{"GetSessionByPID " + std::to_string(getpid()), "TerminateSession c9"}));
  setenv("XDG_SESSION_ID", "7", 1);
  EXPECT_TRUE(Request(SystemEnd::LogOff));
  EXPECT_EQ(Recorded().back(), "TerminateSession 7");
}

TEST_F(LogindPowerTest, RefusedRequestsAnswerFalse) {
  StartLogin1({"--refuse"});
  EXPECT_FALSE(Request(SystemEnd::PowerOff));
  EXPECT_FALSE(Request(SystemEnd::Reboot));
  EXPECT_FALSE(Request(SystemEnd::LogOff));
  // LogOff stops at the refused lookup, so no TerminateSession follows.
  EXPECT_EQ(Recorded(), (Lines{"PowerOff false", "Reboot false", "GetSessionByPID " + std::to_string(getpid())}));
}

// The bus runs, but StartLogin1 is not called, so nothing there owns logind's name.
TEST_F(LogindPowerTest, NoLogindOnTheBusAnswersFalse) {
  for (SystemEnd how : {SystemEnd::PowerOff, SystemEnd::Reboot, SystemEnd::LogOff})
    EXPECT_FALSE(Request(how)) << static_cast<int>(how);
}

TEST_F(LogindPowerTest, NoBusAtTheAddressAnswersFalseWithoutWaitingOut) {
  // Runs on the real private bus only to show, by its empty record, that the request did not reach
  // it some other way.
  StartLogin1();
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (tree_ / "no_bus_here").string()).c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Request(SystemEnd::PowerOff));
  EXPECT_LT(std::chrono::steady_clock::now() - start, LogindPower::kCallTimeout);
  EXPECT_TRUE(Recorded().empty());
}

// ---- the shutdown right ----------------------------------------------------

struct CapFree {
  void operator()(cap_t caps) const { cap_free(caps); }
};
using Caps = std::unique_ptr<std::remove_pointer_t<cap_t>, CapFree>;

// Looks at the calling thread's sets, so it must run inside the thread being tested. value starts
// as CAP_CLEAR, so a failed query reads as not set.
bool bootIn(cap_flag_t set) {
  Caps caps(cap_get_proc());
  cap_flag_value_t value = CAP_CLEAR;
  cap_get_flag(caps.get(), CAP_SYS_BOOT, set, &value);
  return value == CAP_SET;
}

// Capabilities belong to a thread: each test changes those of a thread of
// its own, which ends with it.
template <typename F>
void inOwnThread(F&& body) {
  std::thread(std::forward<F>(body)).join();
}

TEST(BootCapability, TheProcessTokenIsAvailable) { EXPECT_TRUE(LogindPower().tokenAvailable()); }

TEST(BootCapability, RaisedAndDroppedWhenPermittedNothingElseTouched) {
  if (!bootIn(CAP_PERMITTED)) GTEST_SKIP() << "CAP_SYS_BOOT is not permitted here (run as root)";
  // Each result starts at the opposite of what is expected, so a step that didn't run can't pass.
  // The thread writes them by reference and is joined before they are read.
  PrivilegeChange dropped = PrivilegeChange::Failed, raised = PrivilegeChange::Failed;
  bool droppedOut = true, raisedIn = false, restored = false;
  inOwnThread([&] {
    LogindPower power;
    Caps before(cap_get_proc());
    dropped = power.setShutdownPrivilege(false);
    droppedOut = bootIn(CAP_EFFECTIVE);
    raised = power.setShutdownPrivilege(true);
    raisedIn = bootIn(CAP_EFFECTIVE);
    Caps after(cap_get_proc());
    // Compares whole capability states, so a change to any other flag in any set shows up too.
    restored = cap_compare(before.get(), after.get()) == 0;
  });
  EXPECT_EQ(dropped, PrivilegeChange::Done);
  EXPECT_FALSE(droppedOut);
  EXPECT_EQ(raised, PrivilegeChange::Done);
  EXPECT_TRUE(raisedIn);
  EXPECT_TRUE(restored) << "a capability other than CAP_SYS_BOOT's effective flag changed";
}

TEST(BootCapability, NeverRaisedWhenNotPermitted) {
  PrivilegeChange raised = PrivilegeChange::Failed, dropped = PrivilegeChange::Failed;
  bool gaveUp = false, raisedIn = true, permittedAgain = true;
  inOwnThread([&] {
    Caps caps(cap_get_proc());
    cap_value_t boot[] = {CAP_SYS_BOOT};
    // Cleared in both sets, since the kernel rejects an effective capability that isn't permitted.
    // Giving one up needs no privilege, so this test also runs without root, but the thread can't
    // take it back.
    cap_set_flag(caps.get(), CAP_EFFECTIVE, 1, boot, CAP_CLEAR);
    cap_set_flag(caps.get(), CAP_PERMITTED, 1, boot, CAP_CLEAR);
    gaveUp = cap_set_proc(caps.get()) == 0;
    LogindPower power;
    raised = power.setShutdownPrivilege(true);
    raisedIn = bootIn(CAP_EFFECTIVE);
    permittedAgain = bootIn(CAP_PERMITTED);
    dropped = power.setShutdownPrivilege(false);
  });
  // Checked after the join on the test's own thread; without the capability given up, the results
  // below would mean nothing.
  ASSERT_TRUE(gaveUp);
  EXPECT_EQ(raised, PrivilegeChange::NotGranted) << "not granted is no failure, and is told";
  EXPECT_FALSE(raisedIn);
  EXPECT_FALSE(permittedAgain);
  EXPECT_EQ(dropped, PrivilegeChange::NotGranted);
}

}  // namespace
}  // namespace lumbra::linuxp
