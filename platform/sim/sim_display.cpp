#include "platform/sim/sim_display.h"

namespace lumbra::sim {

void SimDisplay::createWindow(HWND h, HostWindowKind kind) { windows[h].kind = kind; }

void SimDisplay::destroyWindow(HWND h) {
  windows.erase(h);
  destroyed.push_back(h);
}

void SimDisplay::setCaption(HWND h, const std::string& text) { windows[h].caption = text; }

void SimDisplay::setGeometry(HWND h, int left, int top, int clientWidth, int clientHeight) {
  auto& w = windows[h];
  w.left = left;
  w.top = top;
  w.clientWidth = clientWidth;
  w.clientHeight = clientHeight;
}

void SimDisplay::setVisible(HWND h, bool visible) { windows[h].visible = visible; }
void SimDisplay::setMinimized(HWND h, bool minimized) { windows[h].minimized = minimized; }

void SimDisplay::setStyle(HWND h, DWORD style, DWORD exStyle) {
  windows[h].style = style;
  windows[h].exStyle = exStyle;
}

void SimDisplay::setTopMost(HWND h, bool topMost) {
  windows[h].topMost = topMost;
  topMostRequests.emplace_back(h, topMost);
}
void SimDisplay::setIcon(HWND h, HICON icon) { windows[h].icon = icon; }
void SimDisplay::setCursor(HWND h, HCURSOR cursor) { windows[h].cursor = cursor; }
void SimDisplay::invalidate(HWND h, const RECT*) { ++windows[h].invalidations; }
void SimDisplay::setForeground(HWND h) { foreground = h; }

FrameExtents SimDisplay::frameExtents(HWND /*h*/, DWORD style) {
  // The Windows 95 metrics: a fixed frame of 3, a sizing frame of 4, none
  // for a popup without border; a title bar is `captionHeight` high.
  constexpr DWORD kFramed = WS_CAPTION | WS_DLGFRAME | WS_BORDER | WS_THICKFRAME;
  if (windowManagerFrame) return (style & kFramed) ? *windowManagerFrame : FrameExtents{0, 0, 0, 0, 0};
  FrameExtents e;
  int border = (style & WS_THICKFRAME) ? 4 : ((style & (WS_CAPTION | WS_DLGFRAME | WS_BORDER)) ? 3 : 0);
  e.left = e.right = e.top = e.bottom = border;
  e.caption = captionHeight;
  return e;
}

POINT SimDisplay::screenSize() {
  // With every monitor unplugged, the smallest screen there was.
  if (attached.empty()) return POINT{640, 480};
  return POINT{attached.front().area.width(), attached.front().area.height()};
}

int SimDisplay::messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  messageBoxes.push_back(SimMessageBox{owner, text, caption, type});
  SimMessageBox box = messageBoxes.back();
  ++openMessageBoxes;
  int result = IDOK;
  if (onMessageBox) result = onMessageBox(box);
  --openMessageBoxes;
  return result;
}

UINT SimDisplay::popupMenu(HWND owner, const std::vector<HostMenuItem>& items, int x, int y) {
  popups.push_back(SimPopup{owner, items, x, y});
  SimPopup p = popups.back();
  return onPopupMenu ? onPopupMenu(p) : 0;
}

UINT FindMenuCommand(const std::vector<HostMenuItem>& items, const std::string& caption) {
  for (auto& item : items) {
    if (item.caption == caption) return item.command;
    if (UINT c = FindMenuCommand(item.children, caption)) return c;
  }
  return 0;
}

}  // namespace lumbra::sim
