#include "platform/core/vcl/application.h"

#include "platform/core/platform.h"
#include "platform/core/user/windows.h"

namespace lumbra {

// The standard error report for what nobody caught: one box at a time,
// or the log while the session ends.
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

}  // namespace lumbra
