// The monitors: which one a window or a rectangle is on, and each one's
// area and work area.
#pragma once

#include <functional>

#include "platform/core/wintypes.h"

namespace lumbra {

// A monitor's number in the window system's present list (the primary is
// 1); 0 is none. The numbers follow the list: one kept across an unplugging
// may name another monitor, or none.
using HMONITOR = std::uint32_t;

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;

constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags = 0;
};

// The monitor sharing the largest area with the rectangle; when none shares
// any, the one `flags` names (none, the primary, or the nearest).
HMONITOR MonitorFromRect(const RECT* r, DWORD flags);
// As MonitorFromRect with the window's outer rectangle; 0 when there is no
// such window.
HMONITOR MonitorFromWindow(HWND h, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);

// Calls `proc` with each monitor (that meets `clip`, when given) and its
// area, until it returns FALSE.
using MonitorEnumProc = std::function<BOOL(HMONITOR, const RECT& area)>;
BOOL EnumDisplayMonitors(const RECT* clip, const MonitorEnumProc& proc);

// `r` itself when every part of it lies on some monitor's work area;
// otherwise `r` moved the least way that puts it whole onto the work area of
// the monitor MonitorFromRect names (nearest), its top-left corner there
// when it is larger. Unchanged with no monitor at all.
RECT WholeOnWorkArea(const RECT& r);

}  // namespace lumbra
