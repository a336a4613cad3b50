// The desktop shell's windows as this program sees them: the taskbar
// ("Shell_TrayWnd") and the desktop with its icons ("Progman") belong to
// other programs, so they have handles of their own in the window table's
// lookups, and showing or hiding them goes to the shell-windows service.
#pragma once

#include <optional>

#include "platform/core/wintypes.h"

namespace lumbra {

// The shell's window of this class and caption (null: any), or 0 when the
// class isn't a shell class or the desktop has no such window.
HWND FindShellWindow(const char* className, const char* caption);
bool IsShellWindow(HWND h);
// What ShowWindow answers for a shell window: whether it was visible.
BOOL ShowShellWindow(HWND h, int cmd);
BOOL ShellWindowVisible(HWND h);

}  // namespace lumbra
