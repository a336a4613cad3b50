// What the window table, the message queue and the display bridge share
// about each window. Internal to the window model: components use
// windows.h.
#pragma once

#include <map>
#include <string>

#include "platform/core/providers.h"
#include "platform/core/user/display_bridge.h"
#include "platform/core/wintypes.h"

namespace lumbra {

struct WindowRecord {
  HWND handle = 0;
  std::string className;
  std::string caption;
  DWORD style = 0;
  DWORD exStyle = 0;
  WNDPROC proc = 0;
  LONG userData = 0;
  LONG id = 0;
  std::map<int, LONG> extra;  // positive indexes (DWL_USER ...)
  RECT outer;                 // screen coordinates
  int clientWidth = 0;
  int clientHeight = 0;
  bool visible = false;
  bool minimized = false;
  bool topMost = false;
  HWND owner = 0;
  // A window never on screen itself (the application's window) and the
  // window that stands in for it there; see SetTaskbarStandIn.
  HWND standIn = 0;
  HWND carrier = 0;
  HostWindowKind kind = HostWindowKind::Normal;
  PaintFn painter;
};

// The window table (window_table.cpp).
WindowRecord* FindWindowRecord(HWND h);

// The display bridge (display_bridge.cpp): the host, if one is installed,
// and the frame arithmetic between a window's outer rectangle and its
// client area.
DisplayHost* Display();
void ClientFromOuter(WindowRecord& w);
void OuterFromClient(WindowRecord& w);
void SyncGeometry(const WindowRecord& w);

// The message queue (messages.cpp).
// Calls the window's procedure; an exception goes to the error report.
LRESULT DispatchToWindow(HWND h, UINT msg, WPARAM w, LPARAM l);
// Drops the timers and posted messages of a window that is going away.
void ForgetWindowMessages(HWND h);

}  // namespace lumbra
