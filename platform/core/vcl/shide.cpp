/*
 * Finds the two shell windows by class name and hides or shows them as its two properties change.
 * The destructor goes through the same setters, so a window whose property is still false is left
 * alone.
 */
#include "platform/core/vcl/shide.h"

#include "platform/core/user/windows.h"

namespace lumbra {

namespace {

constexpr const char* kTaskBarClass = "Shell_TrayWnd";
constexpr const char* kDeskTopClass = "Progman";

}  // namespace

TSystemHide::TSystemHide(TComponent* owner) : TComponent(owner) {}

TSystemHide::~TSystemHide() {
  if (Designing()) return;
  SetHideDeskTop(false);
  SetHideTaskBar(false);
}

void TSystemHide::SetHideTaskBar(bool value) {
  if (value == FHideTaskBar) return;
  FHideTaskBar = value;
  // In the designer the value is only stored; the developer's own taskbar stays visible.
  if (!Designing()) ShowClass(kTaskBarClass, value);
}

void TSystemHide::SetHideDeskTop(bool value) {
  if (value == FHideDeskTop) return;
  FHideDeskTop = value;
  if (!Designing()) ShowClass(kDeskTopClass, value);
}

void TSystemHide::ShowClass(const char* className, bool hide) {
  // No such window (a desktop without a panel): nothing happens.
  if (HWND h = FindWindowA(className, nullptr)) ShowWindow(h, hide ? SW_HIDE : SW_SHOW);
}

}  // namespace lumbra
