/*
 * Turns a request to end the session into one call on the platform's power host, and reports a
 * missing host or a refusal through the last-error value.
 */
#include "platform/core/user/exit_windows.h"

#include "platform/core/platform.h"
#include "platform/core/power.h"

namespace lumbra {

namespace {

SystemEnd endFor(UINT flags) {
  if (flags & EWX_REBOOT) return SystemEnd::Reboot;
  if (flags & (EWX_SHUTDOWN | EWX_POWEROFF)) return SystemEnd::PowerOff;
  // EWX_LOGOFF is 0, so there is no bit to test for it: it is what remains, also for EWX_FORCE
  // alone.
  return SystemEnd::LogOff;
}

}  // namespace

BOOL ExitWindowsEx(UINT flags, DWORD /*reserved*/) {
  PowerHost* power = HasPlatform() ? CurrentPlatform().power : nullptr;
  if (!power) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  if (!power->requestEnd(endFor(flags), (flags & (EWX_FORCE | EWX_FORCEIFHUNG)) != 0)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace lumbra
