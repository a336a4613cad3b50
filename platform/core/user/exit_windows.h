// Ending the session or the system.
#pragma once

#include "platform/core/wintypes.h"

namespace lumbra {

constexpr UINT EWX_LOGOFF = 0x00000000;
constexpr UINT EWX_SHUTDOWN = 0x00000001;
constexpr UINT EWX_REBOOT = 0x00000002;
constexpr UINT EWX_FORCE = 0x00000004;
constexpr UINT EWX_POWEROFF = 0x00000008;
constexpr UINT EWX_FORCEIFHUNG = 0x00000010;

constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;

// Asks the system to log off, shut down or restart, and returns without
// waiting: nonzero when the request was accepted. A restart wins over a
// shutdown; a shutdown turns the power off where the machine can.
BOOL ExitWindowsEx(UINT flags, DWORD reserved);

}  // namespace lumbra
