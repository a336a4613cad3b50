#include "shell/TrayIcon.h"

#include <algorithm>

#include "platform/core/text.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/timers.h"

namespace lumbra {

TTrayIcon::TTrayIcon(TComponent* owner) : TComponent(owner) {
  FProc = MakeWindowProc([this](HWND h, UINT msg, WPARAM w, LPARAM l) { return WndProc(h, msg, w, l); });
  FWindowHandle = AllocateHWnd(FProc);
  FIcon = std::make_unique<TIcon>();
}

TTrayIcon::~TTrayIcon() {
  if (Shown()) DeleteIcon();
  FIcon.reset();
  DeallocateHWnd(FWindowHandle);
  FreeWindowProc(FProc);
}

void TTrayIcon::FillIconData() {
  FIconData.cbSize = sizeof(NOTIFYICONDATA);
  FIconData.hWnd = FWindowHandle;
  FIconData.uID = 0;  // each component has a window of its own
  FIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  FIconData.uCallbackMessage = WM_TRAYNOTIFY;
  FIconData.hIcon = FIcon->Handle();
  std::fill(std::begin(FIconData.szTip), std::end(FIconData.szTip), '\0');
  // ToolTip never exceeds 62 bytes, so the terminator always fits.
  std::copy_n(FToolTip.data(), std::min(FToolTip.size(), sizeof(FIconData.szTip) - 1), FIconData.szTip);
}

BOOL TTrayIcon::AddIcon() {
  FillIconData();
  BOOL result = Shell_NotifyIconA(NIM_ADD, &FIconData);
  // The shell may miss a tip that comes with the add: apply it again once
  // the queue is served, with whatever icon the component has by then.
  if (FToolTip.empty()) PostMessageA(FWindowHandle, WM_TRAYREFRESH, 0, 0);
  return result;
}

BOOL TTrayIcon::ModifyIcon() {
  FillIconData();
  if (!FActive) return TRUE;
  return Shell_NotifyIconA(NIM_MODIFY, &FIconData);
}

BOOL TTrayIcon::DeleteIcon() { return Shell_NotifyIconA(NIM_DELETE, &FIconData); }

void TTrayIcon::SetActive(bool value) {
  if (value == FActive) return;
  FActive = value;
  if (Designing()) return;
  if (value)
    AddIcon();
  else
    DeleteIcon();
}

void TTrayIcon::SetShowDesigning(bool value) {
  if (!Designing()) return;
  if (value == FShowDesigning) return;
  FShowDesigning = value;
  if (value)
    AddIcon();
  else
    DeleteIcon();
}

void TTrayIcon::SetIcon(TIcon* value) {
  if (value == FIcon.get()) return;
  FIcon->Assign(value);
  ModifyIcon();
}

void TTrayIcon::SetToolTip(const std::string& value) {
  FToolTip = CutText(value, kMaxToolTip);
  ModifyIcon();
}

LRESULT TTrayIcon::WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TRAYREFRESH: SetToolTip(FToolTip); return 0;
    case WM_TRAYNOTIFY:
      switch (static_cast<UINT>(lParam)) {
        case WM_LBUTTONUP:
          if (OnClick) OnClick(this);
          break;
        case WM_LBUTTONDBLCLK:
          if (OnDblClick) OnDblClick(this);
          break;
        case WM_RBUTTONUP: HandleRightClick(); break;
        default: break;
      }
      return 0;
    // A host that shows the menu itself opens it: no click to answer, no
    // window brought forward.
    case WM_NOTIFYICONMENU: return FPopupMenu ? static_cast<LRESULT>(FPopupMenu->Handle()) : 0;
    default: return DefWindowProcA(h, msg, wParam, lParam);
  }
}

void TTrayIcon::Notification(TComponent* component, TOperation op) {
  TComponent::Notification(component, op);
  // A right click must never reach a menu that is gone.
  if (op == TOperation::opRemove && component == FPopupMenu) FPopupMenu = nullptr;
}

void TTrayIcon::HandleRightClick() {
  POINT p;
  GetCursorPos(&p);
  if (FPopupMenu) {
    // The menu only closes on a click elsewhere when the program's window is
    // in front; serve what is waiting so that takes effect first.
    SetForegroundWindow(Application()->Handle());
    Application()->ProcessMessages();
    FPopupMenu->Popup(p.x, p.y);
  }
  if (OnRightClick) OnRightClick(this, TMouseButton::mbRight, TShiftState{}, p.x, p.y);
}

}  // namespace lumbra
