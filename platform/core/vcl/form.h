// A top-level window with controls: TCustomForm and TForm, with the input
// the window system sends them dispatched to their controls.
#pragma once

#include <functional>
#include <string>

#include "platform/core/providers.h"
#include "platform/core/vcl/controls.h"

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
  // that part is drawn again into an image of the client area's size. An
  // image with a device pixel ratio is drawn at that ratio.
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

  // A window named by its caption (control_accessible.cpp).
  DWORD AccessibleRole() const override;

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
  // The client area changed: what it cuts away is off screen now.
  void notifyTreeStates(TControl* c);
  void contextPopup(TControl* c, int x, int y);
  // WM_CONTEXTMENU: at its screen point, or at the window's top-left when
  // a key asked for it.
  void keyboardContextPopup(LPARAM l);
  // Where the screen-centred position puts the form when it is first shown.
  void CenterOnScreen();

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
  // The context-menu key held down, whose release opens the menu (0: none).
  WORD contextKey_ = 0;
  bool closing_ = false;
  bool syncing_ = false;
  bool showWhenCreated_ = false;
  bool shownBefore_ = false;
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
};

// Key messages carry the shift state in lParam.
constexpr LPARAM KeyLParam(TShiftState shift) { return static_cast<LPARAM>(shift); }

}  // namespace lumbra
