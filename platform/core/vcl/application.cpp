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

namespace lumbra {

namespace {

// Room for the program's path, as the system allows paths to be.
constexpr std::size_t kLongestProgramPath = 4096;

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
    // Without a slash, npos + 1 wraps to 0 and the whole path is kept. The name ends at its first
    // dot: "/opt/notes.v2.bin" gives "notes".
    std::string base = p.substr(p.find_last_of('/') + 1);
    title_ = base.substr(0, base.find('.'));
  }
  SetExceptionHandler([this](std::exception_ptr e) { HandleException(e); });
}

// The order matters: owned components go while the window still exists, the exception handler is
// cleared because it captures this object, and the procedure is freed only after the window that
// uses it.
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
      // Taken out first, because a report can serve messages while it is open. A failure arriving
      // then finds the list empty and posts a new message.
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
        // Returning 0 without the default handling keeps the application's window from being
        // destroyed.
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
  // A window made in the form's constructor came before the form was the main one, so the link is
  // made now.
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
  // Must come first, or the hint would keep pointing at a control that goes away with the form.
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
  // Showing the form may already have ended the program; then the loop is not entered.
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
  // Must precede the hiding below: with this window minimized, ShowWindow keeps the hidden main
  // form on screen as an icon.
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

TApplication* ApplicationIfAny() { return appSlot().get(); }

// reset() empties the slot before deleting, so ApplicationIfAny gives null while the destructor
// runs.
void ResetApplicationState() { appSlot().reset(); }

}  // namespace lumbra
