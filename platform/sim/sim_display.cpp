/*
 * Keeps a record per window handle of what was asked of the display, in place of drawing anything.
 * The setters write into that record, while message boxes and popup menus are logged and then
 * answered by a hook. Frames come either from fixed metrics or from a scripted window manager,
 * whose frames can arrive late: frameExtents then gives an estimate until DeliverFrames marks the
 * window as framed.
 */
#include "platform/sim/sim_display.h"

#include "platform/core/user/display_bridge.h"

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
  // Every request is logged, repeats included, while the record holds only the last.
  topMostRequests.emplace_back(h, topMost);
}
void SimDisplay::setIcon(HWND h, HICON icon) { windows[h].icon = icon; }
void SimDisplay::setCursor(HWND h, HCURSOR cursor) { windows[h].cursor = cursor; }
// Only the number of calls is kept; the rectangle is ignored.
void SimDisplay::invalidate(HWND h, const RECT*) { ++windows[h].invalidations; }
void SimDisplay::setForeground(HWND h) { foreground = h; }

namespace {

constexpr DWORD kFramed = WS_CAPTION | WS_DLGFRAME | WS_BORDER | WS_THICKFRAME;

// Whether two styles get the same frame: with or without a border, with or
// without the title.
bool sameFrame(DWORD a, DWORD b) {
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so a title needs both bits. A style with
  // WS_BORDER alone has a border but no title and differs from a captioned one.
  return ((a & kFramed) != 0) == ((b & kFramed) != 0) &&
         ((a & WS_CAPTION) == WS_CAPTION) == ((b & WS_CAPTION) == WS_CAPTION);
}

}  // namespace

FrameExtents SimDisplay::win95Frame(DWORD style) const {
  // The Windows 95 metrics: a fixed frame of 3, a sizing frame of 4, none
  // for a popup without border; a title bar is `captionHeight` high.
  FrameExtents e;
  // The sizing frame wins: WS_CAPTION with WS_THICKFRAME gives 4, WS_CAPTION alone 3. The caption
  // height is filled in whatever the style.
  int border = (style & WS_THICKFRAME) ? 4 : ((style & (WS_CAPTION | WS_DLGFRAME | WS_BORDER)) ? 3 : 0);
  e.left = e.right = e.top = e.bottom = border;
  e.caption = captionHeight;
  return e;
}

FrameExtents SimDisplay::frameExtents(HWND h, DWORD style) {
  if (!windowManagerFrame) return win95Frame(style);
  if (!(style & kFramed)) return FrameExtents{0, 0, 0, 0, 0};
  if (!lateFrames) return *windowManagerFrame;
  auto it = windows.find(h);
  const bool framed = it != windows.end() && it->second.framedStyle && sameFrame(*it->second.framedStyle, style);
  if (framed) return *windowManagerFrame;
  // Until its own frame is delivered, a window gets the last one delivered to any window, or the
  // Windows 95 metrics before the first delivery.
  return lastDelivered_ ? *lastDelivered_ : win95Frame(style);
}

void SimDisplay::DeliverFrames() {
  // Collected first, so that whatever HostFrameChanged sets off can't disturb the loop over the
  // map.
  std::vector<HWND> waiting;
  for (auto& [h, w] : windows)
    if (w.visible && (!w.framedStyle || !sameFrame(*w.framedStyle, w.style))) waiting.push_back(h);
  for (HWND h : waiting) {
    // Marked before the notice goes out, so a frameExtents call made in response already gets the
    // window manager's frame.
    windows[h].framedStyle = windows[h].style;
    lastDelivered_ = windowManagerFrame;
    HostFrameChanged(h);
  }
}

POINT SimDisplay::screenSize() {
  // With every monitor unplugged, the smallest screen there was.
  if (attached.empty()) return POINT{640, 480};
  return POINT{attached.front().area.width(), attached.front().area.height()};
}

int SimDisplay::messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  messageBoxes.push_back(SimMessageBox{owner, text, caption, type});
  // A copy, because a hook that opens another box grows the vector and would leave a reference
  // dangling. The open count is 2 during such a nested box. Without a hook the answer is IDOK.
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

// Searches depth first and returns the first match. 0 stands for not found, so a match in a
// submenu whose command is 0 doesn't end the search of the items after it.
UINT FindMenuCommand(const std::vector<HostMenuItem>& items, const std::string& caption) {
  for (auto& item : items) {
    if (item.caption == caption) return item.command;
    if (UINT c = FindMenuCommand(item.children, caption)) return c;
  }
  return 0;
}

}  // namespace lumbra::sim
