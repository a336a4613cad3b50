/*
 * Ends the session or the system through ExitWindowsEx, with the process token edited just before
 * and just after the call.
 */
#include "shell/WinReboot.h"

#include "platform/core/kernel/kernel_objects.h"
#include "platform/core/user/exit_windows.h"

namespace lumbra {

namespace {

// The query right is needed because the adjustment also asks for the previous state.
constexpr DWORD kTokenAccess = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY;

}  // namespace

bool TWinReboot::ExitWin(LONG Flags) {
  // A failure here doesn't stop the request; ExitWindowsEx itself then decides, and only its
  // answer is returned.
  SetPrivilege(SE_SHUTDOWN_NAME, true);
  bool accepted = ExitWindowsEx(static_cast<UINT>(Flags), 0) != FALSE;
  SetPrivilege(SE_SHUTDOWN_NAME, false);
  return accepted;
}

bool TWinReboot::SetPrivilege(const std::string& Name, bool Enable) {
  HANDLE token = 0;
  if (!OpenProcessToken(GetCurrentProcess(), kTokenAccess, &token)) return false;
  bool adjusted = false;
  LUID luid;
  // An unknown name leaves adjusted false, and the token is still closed below.
  if (LookupPrivilegeValueA(nullptr, Name.c_str(), &luid)) {
    TOKEN_PRIVILEGES record;
    record.PrivilegeCount = 1;
    record.Privileges[0].Luid = luid;
    record.Privileges[0].Attributes = Enable ? SE_PRIVILEGE_ENABLED : 0;
    // The previous state is asked for and never read.
    TOKEN_PRIVILEGES previous;
    DWORD returnedLength = 0;
    adjusted = AdjustTokenPrivileges(token, FALSE, &record, sizeof previous, &previous, &returnedLength) != FALSE;
  }
  CloseHandle(token);
  return adjusted;
}

}  // namespace lumbra
