#include "platform/core/vcl/application.h"

#include <algorithm>

#include "platform/core/user/windows.h"
#include "platform/core/vcl/hint_window.h"
#include "platform/core/vcl/screen.h"
#include "platform/core/vcl/timers.h"

namespace lumbra {

// The application's hint timing. The mouse resting on a control with a hint
// for HintPause ms shows its hint below the cursor; HintHidePause ms later it
// goes. While a hint is up (or just went because the mouse moved on) the next
// control's hint follows after HintShortPause. A mouse button, leaving the
// window, or leaving the control hides it. Timing runs on a core timer so the
// simulated clock drives it.

namespace {

constexpr UINT kHintTimerId = 1;
// Below an arrow whose picture is unknown.
constexpr int kDefaultCursorMargin = 20;

// How far below the hot spot the cursor's picture reaches, so the hint does
// not cover it.
int cursorMargin(const TControl* control) {
  TCursor cur = crDefault;
  for (const TControl* p = control; p; p = p->Parent())
    if (p->Cursor() != crDefault) {
      cur = p->Cursor();
      break;
    }
  HCURSOR h = Screen()->Cursors(cur);
  QImage image = h ? IconImage(h) : QImage();
  if (image.isNull()) return kDefaultCursorMargin;
  POINT hot = IconHotSpot(h);
  for (int y = image.height() - 1; y >= 0; --y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return std::max(1, y - static_cast<int>(hot.y) + 1);
  return kDefaultCursorMargin;
}

}  // namespace

void TApplication::SetShowHint(bool v) {
  if (v == showHint_) return;
  showHint_ = v;
  if (!v) {
    CancelHint();
    hintWindow_.reset();
  }
}

void TApplication::SetHintWindowClass(THintWindowFactory factory) {
  CancelHint();
  hintFactory_ = std::move(factory);
  // The next hint is shown in a window of the new kind.
  hintWindow_.reset();
}

void TApplication::setHintTimer(int ms) {
  if (ms < 0) {
    if (hintTimerWnd_) KillTimer(hintTimerWnd_, kHintTimerId);
    return;
  }
  if (!hintTimerWnd_) {
    hintTimerProc_ = MakeWindowProc([this](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg == WM_TIMER && w == kHintTimerId) {
        hintTimer();
        return 0;
      }
      return DefWindowProcA(h, msg, w, l);
    });
    hintTimerWnd_ = AllocateHWnd(hintTimerProc_);
  }
  SetTimer(hintTimerWnd_, kHintTimerId, static_cast<UINT>(ms));
}

void TApplication::HintMouseMessage(TControl* control, POINT screenPos) {
  if (!showHint_) return;
  TControl* target =
      control && control->ShowHint() && !control->Hint().empty() && !control->Designing() ? control : nullptr;
  hintCursor_ = screenPos;
  // Still on the same control: the timing goes on (and a hint that has
  // timed out stays away until the mouse leaves it).
  if (target == hintControl_) return;
  bool wasShown = hintState_ == HintState::Shown;
  if (wasShown) {
    if (hintWindow_) hintWindow_->ReleaseHandle();
    hintLastHidden_ = NowMs();
  }
  setHintTimer(-1);
  hintControl_ = target;
  if (!target) {
    hintState_ = HintState::Idle;
    return;
  }
  bool quick = wasShown || (hintLastHidden_ != 0 &&
                            NowMs() - hintLastHidden_ <= static_cast<std::uint64_t>(std::max(0, hintShortPause_)));
  hintState_ = HintState::Waiting;
  setHintTimer(std::max(0, quick ? hintShortPause_ : hintPause_));
}

void TApplication::CancelHint() {
  setHintTimer(-1);
  if (hintWindow_) hintWindow_->ReleaseHandle();
  hintControl_ = nullptr;
  hintState_ = HintState::Idle;
  if (Destroying() && hintTimerWnd_) {
    DeallocateHWnd(hintTimerWnd_);
    FreeWindowProc(hintTimerProc_);
    hintTimerWnd_ = 0;
    hintTimerProc_ = 0;
  }
}

void TApplication::hintTimer() {
  setHintTimer(-1);
  switch (hintState_) {
    case HintState::Waiting:
      activateHint(hintCursor_);
      if (hintState_ == HintState::Shown && hintHidePause_ > 0) setHintTimer(hintHidePause_);
      break;
    case HintState::Shown:
      // Timed out: gone until the mouse moves to another control.
      if (hintWindow_) hintWindow_->ReleaseHandle();
      hintState_ = HintState::Idle;
      break;
    case HintState::Idle: break;
  }
}

void TApplication::activateHint(POINT screenPos) {
  hintState_ = HintState::Idle;
  if (!showHint_ || !hintControl_) return;
  // The text as it is now: a hint changed since the mouse arrived shows new.
  std::string text = hintControl_->Hint();
  if (text.empty()) return;
  if (!hintWindow_) hintWindow_ = hintFactory_ ? hintFactory_() : std::make_unique<THintWindow>(nullptr);
  if (!hintWindow_) return;
  int screenW = GetSystemMetrics(SM_CXSCREEN);
  int screenH = GetSystemMetrics(SM_CYSCREEN);
  TRect size = hintWindow_->CalcHintRect(screenW, text);
  int w = size.width(), h = size.height();
  int x = screenPos.x;
  int y = screenPos.y + cursorMargin(hintControl_);
  // Keep it on the screen: shift left at the right edge, go above the
  // cursor at the bottom.
  if (x + w > screenW) x = screenW - w;
  if (x < 0) x = 0;
  if (y + h > screenH) y = screenPos.y - h;
  if (y < 0) y = 0;
  hintWindow_->ActivateHint(TRect{x, y, x + w, y + h}, text);
  hintState_ = HintState::Shown;
}

}  // namespace lumbra
