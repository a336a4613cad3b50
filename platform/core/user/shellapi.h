// The shell's notify-icon service: the Windows 95 NOTIFYICONDATA record and
// Shell_NotifyIconA, carried to the notification area provider in force.
#pragma once

#include <cstddef>

#include "platform/core/wintypes.h"

namespace lumbra {

// The 88-byte Windows 95 layout: six 32-bit fields, then the tip.
struct NOTIFYICONDATA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  char szTip[64];
};
static_assert(sizeof(NOTIFYICONDATA) == 88, "NOTIFYICONDATA must keep the 88-byte layout");
static_assert(offsetof(NOTIFYICONDATA, hWnd) == 4 && offsetof(NOTIFYICONDATA, uID) == 8 &&
                  offsetof(NOTIFYICONDATA, uFlags) == 12 && offsetof(NOTIFYICONDATA, uCallbackMessage) == 16 &&
                  offsetof(NOTIFYICONDATA, hIcon) == 20 && offsetof(NOTIFYICONDATA, szTip) == 24,
              "NOTIFYICONDATA fields must sit at their Windows offsets");

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;

constexpr UINT NIF_MESSAGE = 1;
constexpr UINT NIF_ICON = 2;
constexpr UINT NIF_TIP = 4;

// Adds, changes or removes the icon named by (hWnd, uID). Only the fields
// named in uFlags are taken: an add starts from an empty slot, a modify keeps
// what is not named. The tip is read up to its terminator, at most 63
// characters. Returns nonzero on success; fails quietly when there is no
// notification area, the record's cbSize is not 88, or the provider refuses.
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data);

// Sent to an icon's window when a notification-area host that shows the
// icon's menu itself (a StatusNotifierItem host) opens it: wParam is the
// icon's id; the answer is the handle of the icon's popup menu, 0 when it
// has none (NotifyIconMenuOf, menus.h). A message of the system's range
// that Windows never sends.
constexpr UINT WM_NOTIFYICONMENU = 0x03F0;

// Whether the desktop has a notification area for icons to go to: a
// program minimized with its taskbar button put away can come back from
// nowhere else.
bool NotificationAreaPresent();

}  // namespace lumbra
