/*
 * Gives the shell's taskbar and desktop windows fixed handles and passes questions about them to
 * the platform's shell service. One constant table ties class, caption, role and handle together:
 * FindShellWindow goes from names to a handle, the other functions from a handle back to the role
 * the service works with. Presence and visibility are asked afresh on each call, not stored here.
 */
#include "platform/core/user/shell_window_handles.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/core/platform.h"
#include "platform/core/shell_windows.h"

namespace lumbra {

namespace {

struct ShellClass {
  const char* className;
  const char* caption;
  ShellRole role;
  HWND handle;
};
// Handles in a range the window table never hands out.
constexpr ShellClass kShellClasses[] = {
    {"Shell_TrayWnd", "", ShellRole::Panel, 0x7D000010u},
    {"Progman", "Program Manager", ShellRole::Desktop, 0x7D000014u},
};

ShellWindows* shell() { return HasPlatform() ? CurrentPlatform().shell : nullptr; }

const ShellClass* byHandle(HWND h) {
  for (const ShellClass& c : kShellClasses)
    if (c.handle == h) return &c;
  return nullptr;
}

bool captionMatches(const char* wanted, const char* caption) {
  if (!wanted) return true;
  std::size_t n = std::strlen(wanted);
  if (n != std::strlen(caption)) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(wanted[i])) != std::tolower(static_cast<unsigned char>(caption[i])))
      return false;
  return true;
}

}  // namespace

HWND FindShellWindow(const char* className, const char* caption) {
  ShellWindows* s = shell();
  if (!s || !className) return 0;
  // The class must match exactly, the caption without case: "progman" finds nothing, while
  // "Progman" with "PROGRAM MANAGER" gives the desktop's handle if the service reports it present.
  for (const ShellClass& c : kShellClasses)
    if (std::strcmp(className, c.className) == 0 && captionMatches(caption, c.caption) && s->present(c.role))
      return c.handle;
  return 0;
}

bool IsShellWindow(HWND h) {
  const ShellClass* c = byHandle(h);
  ShellWindows* s = shell();
  return c && s && s->present(c->role);
}

BOOL ShowShellWindow(HWND h, int cmd) {
  const ShellClass* c = byHandle(h);
  ShellWindows* s = shell();
  if (!c || !s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Read before the change, because the answer is the earlier state. Any command other than
  // SW_HIDE counts as showing.
  BOOL wasVisible = s->shown(c->role) ? TRUE : FALSE;
  s->setShown(c->role, cmd != SW_HIDE);
  return wasVisible;
}

BOOL ShellWindowVisible(HWND h) {
  const ShellClass* c = byHandle(h);
  ShellWindows* s = shell();
  return c && s && s->shown(c->role) ? TRUE : FALSE;
}

}  // namespace lumbra
