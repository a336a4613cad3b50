// TTimer: calls OnTimer every Interval milliseconds on the user-interface
// thread while enabled, through a hidden window of its own.
#pragma once

#include "platform/core/vcl/classes.h"
#include "platform/core/wintypes.h"

namespace lumbra {

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  UINT Interval() const { return interval_; }
  void SetInterval(UINT ms);
  TNotifyEvent OnTimer;

  // The hidden window the ticks arrive at (tests find its timer by it).
  HWND WindowHandle() const { return window_; }

 protected:
  virtual void Timer();

 private:
  void update();
  HWND window_ = 0;
  WNDPROC proc_ = 0;
  bool enabled_ = true;
  UINT interval_ = 1000;
};

// The class library's utility window: hidden, messages to `proc`.
HWND AllocateHWnd(WNDPROC proc);
void DeallocateHWnd(HWND h);

}  // namespace lumbra
