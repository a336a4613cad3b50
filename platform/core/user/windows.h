// The window table: handles, classes, captions, style bits, visibility,
// minimized state, the top-most band and Z order, window procedures that can
// be replaced and chained. Top-level windows are mirrored to the display
// host; the core's tables are the truth the components see.
//
// As the system's own header, this one also brings the message queue and
// timers (messages.h) and the display host's entry points
// (display_bridge.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/providers.h"
#include "platform/core/user/display_bridge.h"
#include "platform/core/user/messages.h"
#include "platform/core/wintypes.h"

namespace lumbra {

using WindowProcFn = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Turns a callable into a window procedure number (the object-instance
// facility) and back.
WNDPROC MakeWindowProc(WindowProcFn fn);
void FreeWindowProc(WNDPROC proc);

LRESULT CallWindowProcA(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l);
LRESULT DefWindowProcA(HWND h, UINT msg, WPARAM w, LPARAM l);

// Creates a top-level window. `kind` says what it is to the window system;
// geometry is the outer rectangle in screen coordinates.
HWND CreateWindowExA(DWORD exStyle, const std::string& className, const std::string& caption, DWORD style, int x, int y,
                     int width, int height, HostWindowKind kind = HostWindowKind::Normal);
BOOL DestroyWindow(HWND h);
BOOL IsWindow(HWND h);
// Windows made and not yet destroyed, and window procedures made and not
// yet freed.
std::size_t WindowCount();
std::size_t WindowProcCount();

LONG GetWindowLongA(HWND h, int index);
LONG SetWindowLongA(HWND h, int index, LONG value);

// Null pointers match any class or caption; the caption compares without case.
HWND FindWindowA(const char* className, const char* caption);
HWND GetWindow(HWND h, UINT cmd);
int GetClassNameA(HWND h, char* buffer, int maxCount);
std::string GetWindowCaption(HWND h);
BOOL SetWindowTextA(HWND h, const std::string& text);
DWORD GetWindowThreadProcessId(HWND h, DWORD* processId);

BOOL ShowWindow(HWND h, int cmd);
BOOL IsWindowVisible(HWND h);
// The window that carries the taskbar button (the application's window) is
// never on screen; `standIn` shows it there: the stand-in has a taskbar
// entry while the carrier is visible, and is minimized on screen while the
// carrier is minimized, even when hidden meanwhile. The window system's own
// minimizing and restoring of the stand-in reach the carrier as its system
// commands.
void SetTaskbarStandIn(HWND carrier, HWND standIn);
BOOL IsIconic(HWND h);
// Calls the window's procedure at once.
LRESULT SendMessageA(HWND h, UINT msg, WPARAM w, LPARAM l);

BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND h, RECT* r);
BOOL GetClientRect(HWND h, RECT* r);
// Sets the client size keeping the outer top-left in place.
void SetClientSize(HWND h, int width, int height);
bool IsTopMost(HWND h);
BOOL SetForegroundWindow(HWND h);
HWND GetForegroundWindow();
BOOL GetCursorPos(POINT* p);
int GetSystemMetrics(int index);
BOOL InvalidateWindow(HWND h, const RECT* r = nullptr);
void SetWindowIcon(HWND h, HICON icon);
void SetWindowCursor(HWND h, HCURSOR cursor);

// Top-level windows in Z order, topmost first (for tests and the host).
std::vector<HWND> EnumWindowsInZOrder();

}  // namespace lumbra
