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

}  // namespace
}  // namespace lumbra
