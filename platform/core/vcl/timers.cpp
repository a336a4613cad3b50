/*
 * Ticks arrive as WM_TIMER at a window each timer creates for itself, and the window's procedure
 * turns them into Timer() calls. Changes to the enabled state or interval go through update(),
 * which rearms the timer.
 */
#include "platform/core/vcl/timers.h"

#include "platform/core/user/windows.h"

namespace lumbra {

HWND AllocateHWnd(WNDPROC proc) {
  HWND h = CreateWindowExA(WS_EX_TOOLWINDOW, "TPUtilWindow", "", WS_POPUP, 0, 0, 0, 0, HostWindowKind::Hidden);
  SetWindowLongA(h, GWL_WNDPROC, proc);
  return h;
}

void DeallocateHWnd(HWND h) { DestroyWindow(h); }

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  proc_ = MakeWindowProc([this](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_TIMER) {
      // An exception leaving a tick goes to the application's error report;
      // the dispatcher does that, so nothing is caught here.
      Timer();
      return 0;
    }
    return DefWindowProcA(h, msg, w, l);
  });
  window_ = AllocateHWnd(proc_);
  update();
}

TTimer::~TTimer() {
  enabled_ = false;
  KillTimer(window_, 1);
  // The window goes before its procedure is freed, so WM_DESTROY still reaches that procedure.
  DeallocateHWnd(window_);
  FreeWindowProc(proc_);
}

void TTimer::update() {
  // Killing first means a change starts a full new interval; interval 0 leaves the timer off.
  KillTimer(window_, 1);
  if (interval_ != 0 && enabled_) SetTimer(window_, 1, interval_);
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  update();
}

void TTimer::SetInterval(UINT ms) {
  if (ms == interval_) return;
  interval_ = ms;
  update();
}

void TTimer::Timer() {
  if (enabled_ && OnTimer) OnTimer(this);
}

}  // namespace lumbra
