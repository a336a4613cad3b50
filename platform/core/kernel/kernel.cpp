/*
 * Cuts the core clock down to a 32-bit tick count and keeps the single last-error code that kernel
 * calls set.
 */
#include "platform/core/kernel/kernel.h"

#include "platform/core/reset.h"
#include "platform/core/user/messages.h"

namespace lumbra {

namespace {
DWORD lastError = 0;
}  // namespace

DWORD GetTickCount() { return static_cast<DWORD>(NowMs() & 0xFFFFFFFFu); }

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }
void ResetLastError() { lastError = 0; }

}  // namespace lumbra
