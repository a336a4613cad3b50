// The help viewer: shows a page of the program's help document.
#pragma once

#include "platform/core/wintypes.h"

namespace lumbra {

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTENTS = 0x0003;

// Nonzero when the viewer took the request. A missing document is the
// viewer's to report, if anyone's.
BOOL WinHelpA(HWND window, const char* helpFile, UINT command, DWORD data);

}  // namespace lumbra
