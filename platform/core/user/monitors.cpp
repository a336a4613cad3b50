/*
 * Answers monitor questions from the display host's list, fetched anew for each query, so no
 * monitor data is kept between calls. Lookups go by shared area first and fall back to the squared
 * gap when nothing overlaps. WholeOnWorkArea builds on the same lookups to bring a rectangle fully
 * into view.
 */
#include "platform/core/user/monitors.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/providers.h"
#include "platform/core/user/window_records.h"
#include "platform/core/user/windows.h"

namespace lumbra {

namespace {

std::vector<HostMonitor> hostMonitors() {
  DisplayHost* d = Display();
  return d ? d->monitors() : std::vector<HostMonitor>{};
}

HMONITOR number(std::size_t index) { return static_cast<HMONITOR>(index + 1); }

std::int64_t sharedArea(const RECT& a, const RECT& b) {
  const std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  // Both sides are tested because a negative one means the rectangles are apart on that axis, and
  // two negatives would multiply to a positive area.
  return w > 0 && h > 0 ? w * h : 0;
}

// The squared distance between two rectangles that share nothing.
std::int64_t squaredGap(const RECT& a, const RECT& b) {
  // Where the rectangles overlap on an axis both differences are negative, so 0 wins and only the
  // other axis counts. A rectangle 30 to the right and 40 below gives 900 + 1600 = 2500; squares
  // order as distances do, so no root is needed.
  const std::int64_t dx = std::max({0, b.left - a.right, a.left - b.right});
  const std::int64_t dy = std::max({0, b.top - a.bottom, a.top - b.bottom});
  return dx * dx + dy * dy;
}

}  // namespace

HMONITOR MonitorFromRect(const RECT* r, DWORD flags) {
  const std::vector<HostMonitor> monitors = hostMonitors();
  if (!r || monitors.empty()) return 0;
  std::int64_t largest = 0;
  HMONITOR shared = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const std::int64_t area = sharedArea(*r, monitors[i].area);
    // Strictly greater, so on a tie the monitor earlier in the list wins, and merely touching
    // edges (area 0) doesn't count as sharing.
    if (area > largest) {
      largest = area;
      shared = number(i);
    }
  }
  if (shared) return shared;
  switch (flags) {
    case MONITOR_DEFAULTTOPRIMARY: return number(0);
    case MONITOR_DEFAULTTONEAREST: {
      std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
      HMONITOR found = 0;
      for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::int64_t gap = squaredGap(*r, monitors[i].area);
        if (gap < nearest) {
          nearest = gap;
          found = number(i);
        }
      }
      return found;
    }
    default: return 0;
  }
}

HMONITOR MonitorFromWindow(HWND h, DWORD flags) {
  RECT r;
  if (!GetWindowRect(h, &r)) return 0;
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
  const std::vector<HostMonitor> monitors = hostMonitors();
  if (!info || monitor == 0 || monitor > monitors.size()) return FALSE;
  const HostMonitor& m = monitors[monitor - 1];
  info->rcMonitor = m.area;
  info->rcWork = m.work;
  info->dwFlags = monitor == 1 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

BOOL EnumDisplayMonitors(const RECT* clip, const MonitorEnumProc& proc) {
  const std::vector<HostMonitor> monitors = hostMonitors();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (clip && sharedArea(*clip, monitors[i].area) == 0) continue;
    if (!proc(number(i), monitors[i].area)) break;
  }
  return TRUE;
}

RECT WholeOnWorkArea(const RECT& r) {
  const std::vector<HostMonitor> monitors = hostMonitors();
  const std::int64_t whole = static_cast<std::int64_t>(r.width()) * r.height();
  std::int64_t covered = 0;
  // Summing over the monitors lets a rectangle that straddles two of them stay where it is: 100 x
  // 100 split 60 to 40 covers 6000 + 4000, the whole 10000.
  for (const HostMonitor& m : monitors) covered += sharedArea(r, m.work);
  if (monitors.empty() || covered >= whole) return r;
  MONITORINFO info;
  if (!GetMonitorInfoA(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info)) return r;
  const RECT& work = info.rcWork;
  // The min pulls the far edge in, then the max holds the near edge. On a work area from 0 to
  // 1000, width 300 at left 900 moves to 700; width 1200 gives -200 from the min and 0 from the
  // max.
  const LONG left = std::max(work.left, std::min(r.left, work.right - r.width()));
  const LONG top = std::max(work.top, std::min(r.top, work.bottom - r.height()));
  return RECT{left, top, left + r.width(), top + r.height()};
}

}  // namespace lumbra
