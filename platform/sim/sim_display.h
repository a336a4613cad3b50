// The simulated display: records every window operation, answers message
// boxes and popup menus from scripts, and keeps a cursor position.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/providers.h"

namespace lumbra::sim {

struct SimWindow {
  HostWindowKind kind = HostWindowKind::Normal;
  std::string caption;
  int left = 0, top = 0, clientWidth = 0, clientHeight = 0;
  bool visible = false;
  bool minimized = false;
  bool topMost = false;
  HWND owner = 0;
  bool taskbarEntry = true;
  DWORD style = 0, exStyle = 0;
  HICON icon = 0;
  HCURSOR cursor = 0;
  int invalidations = 0;
  // The style the window manager last framed the window for (late frames).
  std::optional<DWORD> framedStyle;
};

struct SimMessageBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
};

struct SimPopup {
  HWND owner;
  std::vector<HostMenuItem> items;
  int x, y;
};

// An accessible object's event as the display host got it.
struct SimAccessibleEvent {
  DWORD event;
  HWND window;
  AccessibleObject* object;
};

class SimDisplay : public DisplayHost {
 public:
  void createWindow(HWND h, HostWindowKind kind) override;
  void destroyWindow(HWND h) override;
  void setCaption(HWND h, const std::string& text) override;
  void setGeometry(HWND h, int left, int top, int clientWidth, int clientHeight) override;
  void setVisible(HWND h, bool visible) override;
  void setMinimized(HWND h, bool minimized) override;
  void setStyle(HWND h, DWORD style, DWORD exStyle) override;
  void setTopMost(HWND h, bool topMost) override;
  void setOwner(HWND h, HWND owner) override { windows[h].owner = owner; }
  void setTaskbarEntry(HWND h, bool shown) override { windows[h].taskbarEntry = shown; }
  void setIcon(HWND h, HICON icon) override;
  void setCursor(HWND h, HCURSOR cursor) override;
  void invalidate(HWND h, const RECT* r) override;
  void setForeground(HWND h) override;
  FrameExtents frameExtents(HWND h, DWORD style) override;
  POINT cursorPos() override { return cursor; }
  // The primary monitor's.
  POINT screenSize() override;
  std::vector<HostMonitor> monitors() override { return attached; }
  int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
  void logError(const std::string& text) override { errorLog.push_back(text); }
  UINT popupMenu(HWND owner, const std::vector<HostMenuItem>& items, int x, int y) override;
  void accessibleEvent(DWORD event, HWND h, AccessibleObject* object) override {
    accessibleEvents.push_back(SimAccessibleEvent{event, h, object});
  }

  // What happened.
  std::map<HWND, SimWindow> windows;
  std::vector<HWND> destroyed;
  // Every request to put a window into (true) or out of the top-most band.
  std::vector<std::pair<HWND, bool>> topMostRequests;
  std::vector<SimMessageBox> messageBoxes;
  // Errors logged while the program ended, in order.
  std::vector<std::string> errorLog;
  std::vector<SimPopup> popups;
  std::vector<SimAccessibleEvent> accessibleEvents;
  HWND foreground = 0;

  // Scripts. A message box answers with the handler's result (IDOK when
  // none); the handler runs while the box is "on screen", so it may advance
  // the clock to let timers tick meanwhile. A popup menu answers with the
  // command the handler picks (0: dismissed).
  std::function<int(const SimMessageBox&)> onMessageBox;
  std::function<UINT(const SimPopup&)> onPopupMenu;
  // How many message boxes are on screen right now.
  int openMessageBoxes = 0;

  // The title bar's height, as a window manager with another theme would
  // report it; a change reaches the windows through HostFrameChanged.
  int captionHeight = 18;
  // Set: the frame a window manager of its own draws around every window
  // with a border (caption included), in place of the Windows 95 metrics.
  std::optional<FrameExtents> windowManagerFrame;
  // With `windowManagerFrame`: the window manager frames a window that is
  // shown, or whose style changes while it is shown, only when the test
  // lets it (DeliverFrames), as every window manager answers late at first
  // map; until then the window is counted with the frame last delivered to
  // any window, or the Windows 95 metrics before the first.
  bool lateFrames = false;
  // The window manager's frames arrive: each window waiting for one is
  // told (HostFrameChanged).
  void DeliverFrames();
  POINT cursor{500, 700};
  // The monitors, primary first: one 1024 x 768 unless a test plugs in
  // others or takes some of the work area for a panel.
  std::vector<HostMonitor> attached{HostMonitor{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}}};

 private:
  FrameExtents win95Frame(DWORD style) const;
  std::optional<FrameExtents> lastDelivered_;
};

// The command of the menu item with this caption (searched depth-first).
UINT FindMenuCommand(const std::vector<HostMenuItem>& items, const std::string& caption);

}  // namespace lumbra::sim
