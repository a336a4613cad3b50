// The shutdown component on the simulated machine: the shutdown privilege
// is enabled around exactly one end request, and a request goes out even
// where the privileges can't be touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/kernel/kernel_objects.h"
#include "platform/core/user/exit_windows.h"
#include "platform/sim/sim_machine.h"
#include "shell/WinReboot.h"

namespace lumbra {
namespace {

using Calls = std::vector<std::string>;

class WinRebootTest : public ::testing::Test {
 protected:
  sim::SimMachine m;
  TWinReboot boot{nullptr};
};

TEST_F(WinRebootTest, TheRequestGoesOutOnceBetweenEnablingAndDisablingThePrivilege) {
  struct Case {
    LONG flags;
    const char* request;
  };
  for (const Case& c : {Case{6, "Reboot force"}, Case{5, "PowerOff force"}}) {
    SCOPED_TRACE(c.flags);
    m.power.calls.clear();
    m.power.privilegeAtRequest.clear();
    EXPECT_TRUE(boot.ExitWin(c.flags));
    EXPECT_EQ(m.power.calls, (Calls{"enable", c.request, "disable"}));
    EXPECT_EQ(m.power.privilegeAtRequest, std::vector<bool>{true});
    EXPECT_FALSE(m.power.privilegeInForce);
  }
}

TEST_F(WinRebootTest, ARefusedRequestStillDisablesThePrivilegeAndAnswersFalse) {
  m.power.acceptEnd = false;
  EXPECT_FALSE(boot.ExitWin(6));
  EXPECT_EQ(m.power.calls, (Calls{"enable", "Reboot force", "disable"}));
  EXPECT_FALSE(m.power.privilegeInForce);
}

TEST_F(WinRebootTest, WithoutAProcessTokenOnlyTheRequestIsMade) {
  m.power.tokenWorks = false;
  EXPECT_TRUE(boot.ExitWin(6));
  EXPECT_EQ(m.power.calls, (Calls{"Reboot force"}));
  EXPECT_EQ(m.power.privilegeAtRequest, std::vector<bool>{false});
  // The last call was the failed opening of the token: no close of a token
  // that was never opened came after it.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(boot.SetPrivilege(SE_SHUTDOWN_NAME, true));
}

// The call goes through where the right was never granted; only the last
// error tells, and the component doesn't look at it.
TEST_F(WinRebootTest, WithoutTheRightGrantedTheRequestStillGoesOutBetweenTheTwoAdjustments) {
  m.power.privilegePermitted = false;
  EXPECT_TRUE(boot.SetPrivilege(SE_SHUTDOWN_NAME, true));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ALL_ASSIGNED);
  m.power.calls.clear();
  EXPECT_TRUE(boot.ExitWin(5));
  EXPECT_EQ(m.power.calls, (Calls{"enable", "PowerOff force", "disable"}));
  EXPECT_EQ(m.power.privilegeAtRequest, std::vector<bool>{false});
}

TEST_F(WinRebootTest, AnUnknownPrivilegeIsNotAdjusted) {
  EXPECT_FALSE(boot.SetPrivilege("SeNoSuchPrivilege", true));
  EXPECT_TRUE(m.power.calls.empty());
}

TEST(TokenPrivileges, UnknownNamesFailAndPrivilegesNotHeldAreReportedNotAssigned) {
  sim::SimMachine m;
  LUID luid;
  EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &luid));
  EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_PRIVILEGE);

  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &luid));
  HANDLE token = 0;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES record;
  record.PrivilegeCount = 1;
  record.Privileges[0].Luid = luid;
  record.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  TOKEN_PRIVILEGES previous;
  DWORD length = 0;
  // The call goes through; only the last error says nothing was granted.
  EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &record, sizeof previous, &previous, &length));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ALL_ASSIGNED);
  EXPECT_TRUE(m.power.calls.empty());
  EXPECT_TRUE(CloseHandle(token));
}

// The shutdown privilege: in force as asked when the process was granted the
// right; otherwise the call goes through, nothing changes, and the last error
// says so, as Windows does for a privilege the token lacks.
TEST(TokenPrivileges, TheShutdownPrivilegeIsReportedNotAssignedWhereTheRightIsNotGranted) {
  const struct Case {
    bool permitted;
    bool enable;
    DWORD error;
    bool inForce;
    DWORD previousCount;  // a previous state is given only for a change
  } cases[] = {
      {true, true, ERROR_SUCCESS, true, 1},
      {true, false, ERROR_SUCCESS, false, 0},
      {false, true, ERROR_NOT_ALL_ASSIGNED, false, 0},
      {false, false, ERROR_NOT_ALL_ASSIGNED, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "permitted " << c.permitted << ", enable " << c.enable);
    sim::SimMachine m;
    m.power.privilegePermitted = c.permitted;
    LUID luid;
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &luid));
    HANDLE token = 0;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES record;
    record.PrivilegeCount = 1;
    record.Privileges[0].Luid = luid;
    record.Privileges[0].Attributes = c.enable ? SE_PRIVILEGE_ENABLED : 0;
    TOKEN_PRIVILEGES previous;
    previous.PrivilegeCount = 7;
    DWORD length = 0;
    EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &record, sizeof previous, &previous, &length));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(m.power.privilegeInForce, c.inForce);
    EXPECT_EQ(previous.PrivilegeCount, c.previousCount);
    EXPECT_TRUE(CloseHandle(token));
  }
}

}  // namespace
}  // namespace lumbra
