// Forms, the application object, the screen object and the hint window.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/controls.h"
#include "platform/core/providers.h"

namespace lumbra {

class TApplication;
class THintWindow;
class TPopupMenu;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum class TFormStyle { fsNormal, fsStayOnTop };

using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

// A top-level window with controls. Its Left/Top/Width/Height are the outer
// rectangle (frame included) in screen coordinates, with Win32 semantics;
// ClientWidth/ClientHeight the client area.
class TCustomForm : public TWinControl {
 public:
  // `className` is the window class the form's window is registered under.
  explicit TCustomForm(TComponent* owner, std::string className = "TForm");
  ~TCustomForm() override;
  const std::string& WindowClassName() const { return className_; }

  // The form's window, made on first use.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }

  void SetBounds(int left, int top, int width, int height) override;
  TRect ClientRect() const override;
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientWidth(int w);
  void SetClientHeight(int h);

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool v) { keyPreview_ = v; }
  TPosition Position() const { return position_; }
  void SetPosition(TPosition p) { position_ = p; }
  TIcon& Icon() { return icon_; }
  void IconChanged();

  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* c);

  void SetVisible(bool v) override;
  void Show();
  void Hide();
  // Asks to close: OnCloseQuery, then OnClose; the main form ends the program.
  void Close();
  virtual bool CloseQuery();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;

  // Runs OnCreate; an exception is reported and creation goes on.
  virtual void AfterConstruction();

  // Renders the client area (the host's paint and tests); with a clip, only
  // that part is drawn again into an image of the client area's size.
  void PaintTo(QImage& image);
  void PaintTo(QImage& image, const TRect& clip);

  // The form window's procedure (the first in its chain).
  virtual void FormWndProc(TMessage& message);
  // The window procedure number installed at creation.
  WNDPROC DefaultWndProc() const { return defProc_; }

  // Called by controls when part of the form needs drawing.
  void InvalidateForm(const TRect* rect = nullptr);
  void ControlDestroyed(TControl* c);
  void FocusControl(TWinControl* c);
  TControl* MouseControl() const { return mouseControl_; }

 protected:
  void Paint(TCanvas& canvas) override;
  virtual void DoShow();
  virtual void DoHide();
  void CaptionChanged() override;
  DWORD StyleBits() const;
  // What the form's window is to the window system (hint windows: Popup).
  virtual HostWindowKind HostKind() const { return HostWindowKind::Normal; }

 private:
  void createHandle();
  void syncFromWindow();
  void dispatchMouse(UINT msg, WPARAM w, LPARAM l);
  void dispatchKey(UINT msg, WPARAM w, LPARAM l);
  void updateMouseControl(TControl* c);
  void contextPopup(TControl* c, int x, int y);

  std::string className_;
  HWND handle_ = 0;
  WNDPROC defProc_ = 0;
  int clientWidth_ = 0, clientHeight_ = 0;
  TBorderStyle borderStyle_ = TBorderStyle::bsSizeable;
  bool keyPreview_ = false;
  TPosition position_ = TPosition::poDesigned;
  TIcon icon_;
  TWinControl* activeControl_ = nullptr;
  TControl* captureControl_ = nullptr;
  TControl* mouseControl_ = nullptr;
  bool closing_ = false;
  bool syncing_ = false;
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
};

// Key messages carry the shift state in lParam.
constexpr LPARAM KeyLParam(TShiftState shift) { return static_cast<LPARAM>(shift); }

// The program's cursors: numbers to handles.
class TScreen {
 public:
  HCURSOR Cursors(TCursor index) const;
  void SetCursors(TCursor index, HCURSOR handle);

 private:
  std::map<TCursor, HCURSOR> cursors_;
};
TScreen* Screen();

// Loads a cursor from the program's resources by name (":/lumbra/<name>.cur").
HCURSOR LoadCursorA(HINSTANCE instance, const std::string& name);
HINSTANCE HInstance();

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

// A top-level popup that shows a hint text.
class THintWindow : public TCustomForm {
 public:
  explicit THintWindow(TComponent* owner);
  // Where the hint for `text` goes when the cursor is at `cursor`.
  virtual TRect CalcHintRect(int maxWidth, const std::string& text);
  virtual void ActivateHint(const TRect& rect, const std::string& text);
  void ReleaseHandle();

 protected:
  void Paint(TCanvas& canvas) override;
  HostWindowKind HostKind() const override { return HostWindowKind::Popup; }
};

}  // namespace lumbra
