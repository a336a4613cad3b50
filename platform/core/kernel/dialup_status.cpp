/*
 * Passes the questions to the platform's dial-up service, looked up on each call; without one the
 * answers are an empty name, 0 and FALSE.
 */
#include "platform/core/kernel/dialup_status.h"

#include "platform/core/dialup.h"
#include "platform/core/platform.h"

namespace lumbra {

namespace {

DialupSource* dialup() { return HasPlatform() ? CurrentPlatform().dialup : nullptr; }

}  // namespace

const char* DialupProgramName() {
  auto* d = dialup();
  return d ? d->programName() : "";
}

HWND FindStatusDialog(DWORD processId) {
  auto* d = dialup();
  return d ? d->statusLink(processId) : 0;
}

BOOL IsStatusDialog(HWND dialog) {
  auto* d = dialup();
  return d && dialog != 0 && d->linkExists(dialog) ? TRUE : FALSE;
}

// The dialog's handle itself serves as the address.
DWORD GetStatusRecordAddress(HWND dialog) { return dialog; }

}  // namespace lumbra
