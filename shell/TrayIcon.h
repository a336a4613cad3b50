// TTrayIcon: one icon with a tooltip in the notification area, kept up to
// date when its picture or tip changes, with mouse actions on it turned into
// events (click, double click, right click with an optional popup menu).
#pragma once

#include <memory>
#include <string>

#include "platform/core/gdi/graphics.h"
#include "platform/core/user/shellapi.h"
#include "platform/core/vcl/classes.h"
#include "platform/core/vcl/controls.h"
#include "platform/core/vcl/menus.h"
#include "platform/core/wintypes.h"

namespace lumbra {

// Messages of the component's own window.
constexpr UINT WM_TRAYNOTIFY = WM_USER + 1;   // the shell: lParam is the mouse message
constexpr UINT WM_TRAYREFRESH = WM_USER + 2;  // posted to itself after an add without a tip

class TTrayIcon : public TComponent {
 public:
  explicit TTrayIcon(TComponent* owner);
  ~TTrayIcon() override;

  bool Active() const { return FActive; }
  void SetActive(bool value);
  bool ShowDesigning() const { return FShowDesigning; }
  void SetShowDesigning(bool value);
  // The component's own picture; a write copies the given one into it. A
  // change made in place (a file loaded, or the form's stored picture read
  // into it) is sent with the next ToolTip or Icon write.
  TIcon* Icon() { return FIcon.get(); }
  void SetIcon(TIcon* value);
  const std::string& ToolTip() const { return FToolTip; }
  // Keeps at most the first 62 bytes, cut before a character they would
  // split.
  void SetToolTip(const std::string& value);
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnRightClick;
  // Not owned. A menu on the same form that goes away clears it.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* value) { FPopupMenu = value; }

  // The hidden window the shell's notifications arrive at.
  HWND Handle() const { return FWindowHandle; }
  // The record as last filled.
  const NOTIFYICONDATA& IconData() const { return FIconData; }

  static constexpr std::size_t kMaxToolTip = 62;

 protected:
  void FillIconData();
  BOOL AddIcon();
  BOOL ModifyIcon();
  BOOL DeleteIcon();
  void HandleRightClick();
  LRESULT WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
  void Notification(TComponent* component, TOperation op) override;

 private:
  bool Shown() const { return Designing() ? FShowDesigning : FActive; }

  NOTIFYICONDATA FIconData{};
  std::unique_ptr<TIcon> FIcon;
  std::string FToolTip;
  HWND FWindowHandle = 0;
  bool FActive = false;
  bool FShowDesigning = false;
  TPopupMenu* FPopupMenu = nullptr;
  WNDPROC FProc = 0;
};

}  // namespace lumbra
