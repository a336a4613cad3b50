#include "platform/core/vcl/application.h"

#include <algorithm>
#include <memory>

#include "platform/core/kernel/own_process.h"
#include "platform/core/platform.h"
#include "platform/core/reset.h"
#include "platform/core/user/windows.h"
#include "platform/core/user/winhelp.h"
#include "platform/core/vcl/halt.h"
#include "platform/core/vcl/hint_window.h"
#include "platform/core/vcl/screen.h"
#include "platform/core/vcl/timers.h"

namespace lumbra {

namespace {

// Room for the program's path, as the system allows paths to be.
constexpr std::size_t kLongestProgramPath = 4096;

// Posted to the application's window when reports wait to be shown.
constexpr UINT WM_SHOWLATERREPORTS = WM_USER + 0x200;

std::unique_ptr<TApplication>& appSlot() {
  static std::unique_ptr<TApplication> app;
  return app;
}

}  // namespace

TApplication* Application() {
  if (!appSlot()) appSlot() = std::make_unique<TApplication>();
  return appSlot().get();
}

TApplication::TApplication() : TComponent(nullptr) {
  // The title starts as the program file's name without its extension.
  char path[kLongestProgramPath];
  if (GetModuleFileNameA(0, path, sizeof path) > 0) {
    std::string p(path);
    std::string base = p.substr(p.find_last_of('/') + 1);
    title_ = base.substr(0, base.find('.'));
  }
  SetExceptionHandler([this](std::exception_ptr e) { HandleException(e); });
}

TApplication::~TApplication() {
  SetStateBit(csDestroying, true);
  CancelHint();
  hintWindow_.reset();
  DestroyComponents();
  SetExceptionHandler(nullptr);
  if (handle_) DestroyWindow(handle_);
  if (proc_) FreeWindowProc(proc_);
}

void TApplication::Initialize() {
  if (handle_) return;
  proc_ = MakeWindowProc([this](HWND h, UINT msg, WPARAM w, LPARAM l) { return appWndProc(h, msg, w, l); });
  handle_ = CreateWindowExA(0, "TApplication", title_, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                            HostWindowKind::Hidden);
  SetWindowLongA(handle_, GWL_WNDPROC, proc_);
}

LRESULT TApplication::appWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_SHOWLATERREPORTS: {
      std::vector<std::exception_ptr> reports;
      reports.swap(laterReports_);
      for (const auto& e : reports) HandleException(e);
      return 0;
    }
    case WM_SYSCOMMAND:
      if ((w & 0xFFF0) == SC_MINIMIZE) {
        Minimize();
        return 0;
      }
      if ((w & 0xFFF0) == SC_RESTORE) {
        Restore();
        return 0;
      }
      if ((w & 0xFFF0) == SC_CLOSE) {
        if (mainForm_) mainForm_->Close();
        return 0;
      }
      break;
    case WM_CLOSE:
      if (mainForm_) mainForm_->Close();
      return 0;
    case WM_ENDSESSION:
      if (w) Terminate();
      return 0;
    default: break;
  }
  return DefWindowProcA(h, msg, w, l);
}

void TApplication::SetTitle(const std::string& t) {
  title_ = t;
  if (handle_) SetWindowTextA(handle_, t);
}

void TApplication::registerForm(TCustomForm* form) {
  forms_.push_back(form);
  if (mainForm_) return;
  mainForm_ = form;
  if (form->HandleAllocated()) MainFormHandleCreated();
}

// The application's window carries the taskbar button but is never on
// screen: the main form shows it there.
void TApplication::MainFormHandleCreated() {
  if (handle_ && mainForm_) SetTaskbarStandIn(handle_, mainForm_->Handle());
}

bool TApplication::HelpCommand(UINT command, DWORD data) {
  if (helpFile_.empty()) return false;
  HWND owner = mainForm_ ? mainForm_->Handle() : handle_;
  return WinHelpA(owner, helpFile_.c_str(), command, data) != FALSE;
}

void TApplication::FormDestroyed(TCustomForm* form) {
  if (hintControl_ && (hintControl_ == form || hintControl_->ParentForm() == form)) CancelHint();
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::Run() {
  if (!mainForm_) return;
  running_ = true;
  if (showMainForm_) {
    // The taskbar button comes with the main form.
    if (handle_) ShowWindow(handle_, SW_SHOW);
    mainForm_->Show();
  }
  if (!terminated_ && !HaltPending()) CurrentPlatform().events->run();
  running_ = false;
}

void TApplication::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  PostQuitMessage(0);
  CurrentPlatform().events->stop();
}

void TApplication::Minimize() {
  if (minimized_) return;
  minimized_ = true;
  if (handle_) ShowWindow(handle_, SW_MINIMIZE);
  // The program's windows leave the screen with it.
  for (auto* f : forms_)
    if (f->Visible() && f->HandleAllocated()) ShowWindow(f->Handle(), SW_HIDE);
}

void TApplication::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  if (handle_) ShowWindow(handle_, SW_RESTORE);
  for (auto* f : forms_)
    if (f->Visible() && f->HandleAllocated()) ShowWindow(f->Handle(), SW_SHOW);
  if (mainForm_ && mainForm_->HandleAllocated()) SetForegroundWindow(mainForm_->Handle());
}

void TApplication::ProcessMessages() {
  CurrentPlatform().events->processEvents();
  PumpMessages();
}

void TApplication::HandleException(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    ShowException(ex.what());
  } catch (...) {
    ShowException("Unknown exception");
  }
}

void TApplication::HandleExceptionLater(std::exception_ptr e) {
  if (!handle_) {
    HandleException(e);
    return;
  }
  if (laterReports_.empty()) PostMessageA(handle_, WM_SHOWLATERREPORTS, 0, 0);
  laterReports_.push_back(std::move(e));
}

void TApplication::ShowException(const std::string& message) {
  std::string text = message;
  if (text.empty() || text.back() != '.') text += '.';
  if (SessionEnding()) {
    CurrentPlatform().display->logError(text);
    return;
  }
  // Timers keep ticking under the report, so a lasting fault would stack a
  // new box on every tick: while one is on screen, later ones are dropped.
  if (reportOnScreen_) {
    ++reportsDropped_;
    return;
  }
  HWND owner = mainForm_ && mainForm_->HandleAllocated() ? mainForm_->Handle() : handle_;
  reportOnScreen_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{reportOnScreen_};
  CurrentPlatform().display->messageBox(owner, text, title_, MB_OK | MB_ICONERROR);
}

TApplication* ApplicationIfAny() { return appSlot().get(); }

void ResetApplicationState() { appSlot().reset(); }

// ---------------------------------------------------------------- hint timing
//
// The mouse resting on a control with a hint for HintPause ms shows its hint
// below the cursor; HintHidePause ms later it goes. While a hint is up (or
// just went because the mouse moved on) the next control's hint follows after
// HintShortPause. A mouse button, leaving the window, or leaving the control
// hides it. Timing runs on a core timer so the simulated clock drives it.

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
