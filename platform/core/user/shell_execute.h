// The shell's execution service: ShellExecuteA for the "open" action on a
// document or a web address, carried to the desktop's opener in force.
#pragma once

#include "platform/core/wintypes.h"

namespace lumbra {

// Results at or below 32 are errors.
constexpr HINSTANCE SE_ERR_NOASSOC = 31;
constexpr HINSTANCE kShellExecuteStarted = 33;

// Opens `file` (a document or an address) with the desktop's opener. The
// operation must be "open" (any case) or null; others have no association
// here. `parameters` and `directory` matter only to programs started
// directly, which this service doesn't do; the show command is the
// opener's own business. Returns kShellExecuteStarted once the opener has
// started, SE_ERR_NOASSOC when it can't be.
HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand);

}  // namespace lumbra
