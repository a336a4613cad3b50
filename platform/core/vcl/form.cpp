/*
 * Ties a tree of controls to one window of the window system. The window is created on the first
 * call of Handle(), and from then on its messages pass through FormWndProc to sizing, input,
 * closing or the default procedure. The window has the last word on position and size: setters ask
 * it to change, and syncFromWindow copies back what it really took. Closing runs from CloseQuery
 * through OnClose to hiding, minimizing or ending the application, and painting draws the whole
 * tree into an image.
 */
#include "platform/core/vcl/form.h"

#include <QtMath>
#include <algorithm>

#include "platform/core/platform.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/application.h"
#include "platform/core/vcl/menus.h"
#include "platform/core/vcl/screen.h"

namespace lumbra {

namespace {

DWORD styleFor(TBorderStyle b) {
  switch (b) {
    case TBorderStyle::bsNone: return WS_POPUP;
    case TBorderStyle::bsSingle: return WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    case TBorderStyle::bsDialog: return WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
    case TBorderStyle::bsToolWindow: return WS_CAPTION | WS_SYSMENU;
    case TBorderStyle::bsSizeable:
    case TBorderStyle::bsSizeToolWin:
    default: return WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  }
}

}  // namespace

TCustomForm::TCustomForm(TComponent* owner, std::string className)
    : TWinControl(owner), className_(std::move(className)) {
  // These calls name TControl because the form's own SetVisible and SetBounds go through Handle()
  // and would create the window during construction.
  TControl::SetVisible(false);
  TControl::SetBounds(0, 0, 320, 240);
  SetParentFont(false);
  icon_.OnChange = [this](TObject*) { IconChanged(); };
}

// Tears down from the outside in: the program's handler, the owned components, the application's
// references, the window, and last the procedure the window was using.
TCustomForm::~TCustomForm() {
  SetStateBit(csDestroying, true);
  if (OnDestroy) {
    // An exception leaving a destructor would end the program, so it is reported here instead.
    try {
      OnDestroy(this);
    } catch (...) {
      HandleDispatchException(std::current_exception());
    }
  }
  // Components go while the form is still whole: some of them hand the
  // form's window back what they took from it.
  DestroyComponents();
  if (ApplicationIfAny()) ApplicationIfAny()->FormDestroyed(this);
  if (handle_) {
    // The window lets go of the accessible object and the painter before it is destroyed, so
    // neither is called on a form that is half gone.
    SetWindowAccessible(handle_, nullptr);
    SetWindowPainter(handle_, nullptr);
    HWND h = handle_;
    // Cleared before the window goes, so that a message arriving during DestroyWindow finds no
    // handle and syncFromWindow returns at once.
    handle_ = 0;
    DestroyWindow(h);
  }
  if (defProc_) FreeWindowProc(defProc_);
}

// Walks the whole tree depth first, because a change of the client size can alter the state of any
// control in it.
void TCustomForm::notifyTreeStates(TControl* c) {
  c->NotifyAccessible(EVENT_OBJECT_STATECHANGE);
  if (auto* w = dynamic_cast<TWinControl*>(c))
    for (TControl* child : w->Controls()) notifyTreeStates(child);
}

DWORD TCustomForm::StyleBits() const { return styleFor(borderStyle_); }

void TCustomForm::createHandle() {
  handle_ = CreateWindowExA(0, className_, Caption(), StyleBits(), Left(), Top(), Width(), Height(), HostKind());
  // Installed after the window exists, so messages sent during CreateWindowExA do not reach
  // FormWndProc.
  defProc_ = MakeWindowProc([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    TMessage m{msg, w, l, 0};
    FormWndProc(m);
    return m.Result;
  });
  SetWindowLongA(handle_, GWL_WNDPROC, defProc_);
  SetWindowPainter(handle_, [this](QImage& image, const RECT& clip) { PaintTo(image, clip); });
  SetWindowAccessible(handle_, Accessible());
  if (!icon_.Empty()) SetWindowIcon(handle_, icon_.Handle());
  // Forms after the first belong to the application's window, as its
  // dialogs do: they keep no taskbar button of their own.
  if (TApplication* app = ApplicationIfAny(); app && app->Handle() && app->MainForm() && app->MainForm() != this)
    SetWindowLongA(handle_, GWL_HWNDPARENT, static_cast<LONG>(app->Handle()));
  if (TApplication* app = ApplicationIfAny(); app && app->MainForm() == this) app->MainFormHandleCreated();
  // Takes over the size the window really got, and with it the client area, which aligns the
  // children.
  syncFromWindow();
}

HWND TCustomForm::Handle() {
  if (!handle_) createHandle();
  return handle_;
}

void TCustomForm::syncFromWindow() {
  // Reading the window can lead to further size messages; syncing_ turns those nested calls away.
  if (!handle_ || syncing_) return;
  syncing_ = true;
  RECT wr, cr;
  GetWindowRect(handle_, &wr);
  GetClientRect(handle_, &cr);
  // A mere move leaves this false and so skips the realigning and the repaint.
  bool clientChanged = cr.width() != clientWidth_ || cr.height() != clientHeight_;
  clientWidth_ = cr.width();
  clientHeight_ = cr.height();
  // Goes straight to TControl, as the form's own SetBounds would send the values back to the
  // window.
  TControl::SetBounds(wr.left, wr.top, wr.width(), wr.height());
  if (clientChanged) {
    Realign();
    InvalidateForm();
    if (AccessibilityListening()) notifyTreeStates(this);
  }
  syncing_ = false;
}

// Moves the real window and then reads the result back, so the stored bounds may differ from those
// asked for. During a sync the values already come from the window and are just stored.
void TCustomForm::SetBounds(int left, int top, int width, int height) {
  if (syncing_) {
    TControl::SetBounds(left, top, width, height);
    return;
  }
  SetWindowPos(Handle(), 0, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  syncFromWindow();
}

TRect TCustomForm::ClientRect() const { return TRect{0, 0, clientWidth_, clientHeight_}; }

void TCustomForm::SetClientWidth(int w) {
  SetClientSize(Handle(), w, clientHeight_);
  syncFromWindow();
}

void TCustomForm::SetClientHeight(int h) {
  SetClientSize(Handle(), clientWidth_, h);
  syncFromWindow();
}

void TCustomForm::SetBorderStyle(TBorderStyle s) {
  if (s == borderStyle_) return;
  borderStyle_ = s;
  // Without a window the stored style is enough, as createHandle reads it through StyleBits.
  if (!handle_) return;
  // Keep the client area: a new frame changes only the outer size.
  int cw = clientWidth_, ch = clientHeight_;
  // The client size was copied beforehand because a message caused by the style change may run
  // syncFromWindow and overwrite the fields.
  SetWindowLongA(handle_, GWL_STYLE, static_cast<LONG>(StyleBits()));
  SetClientSize(handle_, cw, ch);
  syncFromWindow();
}

void TCustomForm::IconChanged() {
  if (handle_) SetWindowIcon(handle_, icon_.Empty() ? 0 : icon_.Handle());
}

// The caption is shown by the window's frame, so no repaint is requested. Before the window exists
// nothing is lost, as createHandle passes the caption along.
void TCustomForm::CaptionChanged() {
  if (handle_) SetWindowTextA(handle_, Caption());
}

void TCustomForm::SetActiveControl(TWinControl* c) { FocusControl(c); }

void TCustomForm::FocusControl(TWinControl* c) {
  if (c == activeControl_) return;
  TWinControl* old = activeControl_;
  // Stored before any handler runs, so a handler that asks for the same control again returns at
  // once. The old control is told first, then the new one; null just takes the focus away.
  activeControl_ = c;
  if (old) {
    old->FocusChanged(false);
    if (old->OnExit) old->OnExit(old);
  }
  if (c) {
    c->FocusChanged(true);
    if (c->OnEnter) c->OnEnter(c);
  }
  if (old) old->NotifyAccessible(EVENT_OBJECT_STATECHANGE);
  if (c) {
    c->NotifyAccessible(EVENT_OBJECT_STATECHANGE);
    c->NotifyAccessible(EVENT_OBJECT_FOCUS);
  }
}

// Drops each reference to a control that is going away. The focus is cleared directly, without
// FocusChanged or OnExit, because the control can no longer answer them.
void TCustomForm::ControlDestroyed(TControl* c) {
  if (captureControl_ == c) captureControl_ = nullptr;
  if (mouseControl_ == c) mouseControl_ = nullptr;
  if (activeControl_ == c) activeControl_ = nullptr;
  if (ApplicationIfAny() && ApplicationIfAny()->HintControl() == c) ApplicationIfAny()->CancelHint();
}

void TCustomForm::SetVisible(bool v) {
  // A form stored visible is shown once it has been created.
  if (Loading()) {
    // Only remembered here; AfterConstruction shows the form after OnCreate has run.
    showWhenCreated_ = v;
    return;
  }
  if (v == Visible()) return;
  // Centring happens on the first showing alone, so a form the user has moved comes back where it
  // was left.
  if (v && !shownBefore_ && position_ == TPosition::poScreenCenter) CenterOnScreen();
  if (v) shownBefore_ = true;
  TControl::SetVisible(v);
  ShowWindow(Handle(), v ? SW_SHOW : SW_HIDE);
  if (v)
    DoShow();
  else
    DoHide();
}

void TCustomForm::CenterOnScreen() {
  // A 320 by 240 form on a 1024 by 768 screen goes to 352, 264.
  SetBounds((GetSystemMetrics(SM_CXSCREEN) - Width()) / 2, (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2, Width(),
            Height());
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::Show() {
  SetVisible(true);
  // Raises the form even when it was already visible, a case in which SetVisible returns early.
  if (handle_) SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TCustomForm::Hide() { SetVisible(false); }

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  // A handler may call Close again while the question is open; the flag ignores that, and Reset
  // clears it on every way out, exceptions included.
  if (closing_) return;
  closing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{closing_};
  if (!CloseQuery()) return;
  bool isMain = ApplicationIfAny() && ApplicationIfAny()->MainForm() == this;
  TCloseAction action = isMain ? TCloseAction::caFree : TCloseAction::caHide;
  // The handler may replace the default action. caNone keeps the form open; for the main form any
  // other choice ends the application.
  if (OnClose) OnClose(this, action);
  if (action == TCloseAction::caNone) return;
  if (isMain) {
    ApplicationIfAny()->Terminate();
    return;
  }
  if (action == TCloseAction::caMinimize)
    ShowWindow(Handle(), SW_MINIMIZE);
  else
    Hide();
}

void TCustomForm::AfterConstruction() {
  if (OnCreate) {
    try {
      OnCreate(this);
    } catch (...) {
      // Reported and not passed on, so a failing OnCreate does not keep the form from being shown.
      HandleDispatchException(std::current_exception());
    }
  }
  if (showWhenCreated_) Show();
}

void TCustomForm::InvalidateForm(const TRect* rect) {
  if (handle_) InvalidateWindow(handle_, rect);
}

void TCustomForm::Paint(TCanvas& canvas) {
  canvas.Brush().SetColor(Color());
  canvas.FillRect(ClientRect());
}

void TCustomForm::PaintTo(QImage& image) { PaintTo(image, TRect{0, 0, clientWidth_, clientHeight_}); }

void TCustomForm::PaintTo(QImage& image, const TRect& clip) {
  TRect area = clip;
  // The image keeps its device pixel ratio: a window on a scaled screen is
  // painted at the screen's resolution, in the form's pixels.
  const qreal scale = image.isNull() ? 1.0 : image.devicePixelRatio();
  // Rounded up so that a fractional scale loses no edge: 321 pixels at 1.5 need 482 device pixels.
  const int width = qCeil(std::max(1, clientWidth_) * scale), height = qCeil(std::max(1, clientHeight_) * scale);
  if (image.width() != width || image.height() != height || image.isNull()) {
    image = QImage(width, height, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    // A new image starts with undefined contents, so the clip is widened to the whole client area.
    area = TRect{0, 0, clientWidth_, clientHeight_};
  }
  TCanvas canvas(&image);
  bool wasVisible = Visible();
  // Paint even while hidden (tests render forms that were never shown).
  if (!wasVisible) TControl::SetVisible(true);
  PaintTree(canvas, area);
  // TControl's setter is used both times because the form's own would show or hide the window and
  // fire OnShow or OnHide.
  if (!wasVisible) TControl::SetVisible(false);
  canvas.Flush();
}

// A case that returns has dealt with the message, with a result of 0 unless it sets one; a case
// that breaks leaves it to DefWindowProcA.
void TCustomForm::FormWndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_CLOSE: Close(); return;
    case WM_MOVE:
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED: syncFromWindow(); return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSELEAVE: dispatchMouse(m.Msg, m.WParam, m.LParam); return;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: dispatchKey(m.Msg, m.WParam, m.LParam); return;
    case WM_CONTEXTMENU: keyboardContextPopup(m.LParam); return;
    // Only asks whether the form may close; nothing is closed yet.
    case WM_QUERYENDSESSION: m.Result = CloseQuery() ? TRUE : FALSE; return;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself, so they are masked off before
      // comparing. Minimizing the main form minimizes the application, while other forms take the
      // default path.
      if ((m.WParam & 0xFFF0) == SC_MINIMIZE && ApplicationIfAny() && ApplicationIfAny()->MainForm() == this) {
        ApplicationIfAny()->Minimize();
        return;
      }
      break;
    default: break;
  }
  m.Result = DefWindowProcA(handle_, m.Msg, m.WParam, m.LParam);
}

}  // namespace lumbra
