// The notification area (system tray) as the shell's notify-icon service
// sees it: icons named by (window, id), each with a picture, a tip and a
// callback message through which mouse actions come back as posted messages
// (wParam: the id, lParam: the mouse message).
#pragma once

#include <string>

#include "platform/core/wintypes.h"

namespace lumbra {

struct NotifyIconState {
  HWND window = 0;
  UINT id = 0;
  UINT callbackMessage = 0;
  // 0: an empty slot. A handle drawn at several sizes gives the area every
  // one of them (IconImages), and the host shows the one that fits.
  HICON icon = 0;
  std::string tip;
};

class NotificationArea {
 public:
  virtual ~NotificationArea() = default;
  // Each returns true on success; adding an icon that exists fails, and so
  // do modifying and removing one that doesn't.
  virtual bool add(const NotifyIconState& icon) = 0;
  virtual bool modify(const NotifyIconState& icon) = 0;
  virtual bool remove(HWND window, UINT id) = 0;
  // Whether the desktop has a notification area now.
  virtual bool present() = 0;
};

}  // namespace lumbra
