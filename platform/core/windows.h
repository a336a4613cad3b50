// The window model: handles, classes, captions, style bits, visibility,
// minimized state, the top-most band, window procedures that can be replaced
// and chained, posted messages and timers. Top-level windows are mirrored to
// the display host; the core's tables are the truth the components see.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/providers.h"
#include "platform/core/wintypes.h"

namespace lumbra {

using WindowProcFn = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Turns a callable into a window procedure number (the object-instance
// facility) and back.
WNDPROC MakeWindowProc(WindowProcFn fn);
void FreeWindowProc(WNDPROC proc);

LRESULT CallWindowProcA(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l);
LRESULT DefWindowProcA(HWND h, UINT msg, WPARAM w, LPARAM l);

struct WNDCLASSA {
  std::string lpszClassName;
  WNDPROC lpfnWndProc = 0;
};
BOOL RegisterClassA(const WNDCLASSA& wc);

// Creates a top-level window. `kind` says what it is to the window system;
// geometry is the outer rectangle in screen coordinates.
HWND CreateWindowExA(DWORD exStyle, const std::string& className, const std::string& caption, DWORD style,
                     int x, int y, int width, int height, HostWindowKind kind = HostWindowKind::Normal);
BOOL DestroyWindow(HWND h);
BOOL IsWindow(HWND h);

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
BOOL IsIconic(HWND h);
BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint);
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

UINT RegisterWindowMessageA(const std::string& name);

LRESULT SendMessageA(HWND h, UINT msg, WPARAM w, LPARAM l);
BOOL PostMessageA(HWND h, UINT msg, WPARAM w, LPARAM l);
void PostQuitMessage(int exitCode);

UINT SetTimer(HWND h, UINT id, UINT elapseMs);
BOOL KillTimer(HWND h, UINT id);

// Sleeps until a message waits for the thread (a posted message, a due timer
// or input from the window system) or `milliseconds` pass. Only the message
// queue is waited on: `count` must be 0. WAIT_OBJECT_0 + count when the wait
// ended early, WAIT_TIMEOUT when the time ran out.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);

// Dispatches every posted message and every timer that is due, then returns.
// Called by the event host; nests freely.
void PumpMessages();
// True when a posted message is waiting.
bool HasPostedMessages();
// When the next core timer is due.
std::optional<std::uint64_t> NextTimerDue();
// When the event host should next wake for the timers: at or after the
// next due time, late by at most a tenth of any timer's interval, so that
// timers due close together are served by one wake-up.
std::optional<std::uint64_t> NextTimerWake();
std::uint64_t NowMs();

// What happens to an exception that leaves a dispatched message: the
// application object installs its error report here.
using ExceptionHandler = std::function<void(std::exception_ptr)>;
void SetExceptionHandler(ExceptionHandler handler);
void HandleDispatchException(std::exception_ptr e);

// Entry points for the display host: the window system moved or resized a
// window, or sent it input. Input goes through the window's procedure chain.
void HostWindowMoved(HWND h, int left, int top);
void HostClientResized(HWND h, int clientWidth, int clientHeight);
void HostMinimizedChanged(HWND h, bool minimized);
LRESULT HostSendMessage(HWND h, UINT msg, WPARAM w, LPARAM l);

// Paint callbacks: a window with a painter draws itself when the host asks.
// The painter draws the part `clip` of the client area into `target`, which
// keeps what was drawn before (it is sized to the client area first).
using PaintFn = std::function<void(QImage& target, const RECT& clip)>;
void SetWindowPainter(HWND h, PaintFn fn);
// Renders the client area of the window (the host's paint, or a test).
bool PaintWindow(HWND h, QImage& target, const RECT& clip);

// The process id the core reports for its own windows.
DWORD CurrentProcessId();

// Top-level windows in Z order, topmost first (for tests and the host).
std::vector<HWND> EnumWindowsInZOrder();

}  // namespace lumbra
