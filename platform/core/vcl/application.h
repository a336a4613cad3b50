// The application object: start-up and the message loop, the main form,
// minimizing and restoring, the standard error report, and the hint timing.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/vcl/form.h"

namespace lumbra {

class THintWindow;
using THintWindowFactory = std::function<std::unique_ptr<THintWindow>()>;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  void Initialize();
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& t);
  const std::string& HelpFile() const { return helpFile_; }
  void SetHelpFile(const std::string& f) { helpFile_ = f; }
  // The application's own window (it carries the taskbar button on Windows).
  HWND Handle() const { return handle_; }
  TCustomForm* MainForm() const { return mainForm_; }
  // Shows the help file's page for a WinHelp command; false when no help
  // file is set or the viewer refused.
  bool HelpCommand(UINT command, DWORD data);
  // Called by the main form when its window is made.
  void MainFormHandleCreated();
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool v) { showMainForm_ = v; }
  bool Terminated() const { return terminated_; }
  int ExitCode() const { return exitCode_; }

  // Creates a form: the reference is set before the form's OnCreate runs;
  // the first form created becomes the main form.
  template <typename T>
  void CreateForm(T*& reference) {
    auto* form = new T(this);
    reference = form;
    registerForm(form);
    form->AfterConstruction();
  }

  // Shows the main form and serves messages until it has closed.
  void Run();
  void Terminate();
  void Minimize();
  void Restore();
  bool Minimized() const { return minimized_; }
  // Handles every waiting message, then returns.
  void ProcessMessages();

  // The standard error report for an exception nobody caught.
  void HandleException(std::exception_ptr e);
  // The same report, shown once the application's messages are next served:
  // for a failure while a form is still being built, whose handlers must not
  // run (under the report's modal loop) before the form is whole.
  void HandleExceptionLater(std::exception_ptr e);
  void ShowException(const std::string& message);
  // Reports not shown because another was still on screen.
  int ReportsDropped() const { return reportsDropped_; }

  // Hints.
  int HintPause() const { return hintPause_; }
  void SetHintPause(int ms) { hintPause_ = ms; }
  int HintShortPause() const { return hintShortPause_; }
  void SetHintShortPause(int ms) { hintShortPause_ = ms; }
  int HintHidePause() const { return hintHidePause_; }
  void SetHintHidePause(int ms) { hintHidePause_ = ms; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  // Replaces the kind of window hints are shown in.
  void SetHintWindowClass(THintWindowFactory factory);
  // The mouse moved over a control (screen coordinates); runs the hint timing.
  void HintMouseMessage(TControl* control, POINT screenPos);
  void CancelHint();
  THintWindow* HintWindow() const { return hintWindow_.get(); }
  TControl* HintControl() const { return hintControl_; }

  void FormDestroyed(TCustomForm* form);

 private:
  // Posted to the application's window when reports wait to be shown.
  static constexpr UINT WM_SHOWLATERREPORTS = WM_USER + 0x200;

  void registerForm(TCustomForm* form);
  LRESULT appWndProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  void hintTimer();
  void activateHint(POINT screenPos);
  // Hint timing runs on a hidden window of its own; a negative time stops it.
  void setHintTimer(int ms);
  HWND hintTimerWnd_ = 0;
  WNDPROC hintTimerProc_ = 0;

  HWND handle_ = 0;
  WNDPROC proc_ = 0;
  std::string title_;
  std::string helpFile_;
  TCustomForm* mainForm_ = nullptr;
  std::vector<TCustomForm*> forms_;
  bool showMainForm_ = true;
  bool terminated_ = false;
  bool running_ = false;
  bool minimized_ = false;
  int exitCode_ = 0;
  bool reportOnScreen_ = false;
  int reportsDropped_ = 0;
  std::vector<std::exception_ptr> laterReports_;
  int hintPause_ = 500;
  int hintShortPause_ = 50;
  int hintHidePause_ = 2500;
  bool showHint_ = true;
  THintWindowFactory hintFactory_;
  std::unique_ptr<THintWindow> hintWindow_;
  TControl* hintControl_ = nullptr;
  POINT hintCursor_;
  enum class HintState { Idle, Waiting, Shown } hintState_ = HintState::Idle;
  std::uint64_t hintLastHidden_ = 0;
};

// The application object of the running program (made on first use, gone
// with the backend).
TApplication* Application();
// The application object if one has been made, else null: forms going down
// at the end of a test must not make a new one.
TApplication* ApplicationIfAny();

}  // namespace lumbra
