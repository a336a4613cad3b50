// The real display: each frame window of the core is a Qt top-level widget
// on X11 (a HostWidget), placed, framed and stacked as the core asks through
// the window manager, with the toolkit's menus and message boxes.
#pragma once

#include <QPoint>
#include <QRegion>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/providers.h"
#include "platform/linux/frame_memory.h"
#include "platform/linux/qt_accessible.h"
#include "platform/linux/window_presentation.h"
#include "platform/linux/x11_window_manager.h"

class QMenu;

namespace lumbra::linuxp {

class HostWidget;
class QtEventHost;

// What the window manager draws around a window of these style bits.
Decorations DecorationsFor(DWORD style);

// The frame the window model counts around a window with these
// decorations, from what the window manager draws around a titled window
// and around one without its title.
FrameExtents FrameModel(Decorations decorations, const ReportedFrame& titled, const ReportedFrame& bordered);

// A frame the window manager reports in device pixels, in the form's
// pixels at this scale (the screen's device pixel ratio), and a place in the
// form's pixels in device pixels.
ReportedFrame FormFrame(const ReportedFrame& device, qreal scale);
QPoint DevicePoint(int x, int y, qreal scale);

class QtDisplay : public DisplayHost {
 public:
  QtDisplay();
  ~QtDisplay() override;
  void createWindow(HWND h, HostWindowKind kind) override;
  void destroyWindow(HWND h) override;
  void setCaption(HWND h, const std::string& text) override;
  void setGeometry(HWND h, int left, int top, int clientWidth, int clientHeight) override;
  void setVisible(HWND h, bool visible) override;
  void setMinimized(HWND h, bool minimized) override;
  void setStyle(HWND h, DWORD style, DWORD exStyle) override;
  void setTopMost(HWND h, bool topMost) override;
  void setOwner(HWND h, HWND owner) override;
  void setTaskbarEntry(HWND h, bool shown) override;
  void setIcon(HWND h, HICON icon) override;
  void setCursor(HWND h, HCURSOR cursor) override;
  void invalidate(HWND h, const RECT* r) override;
  void setForeground(HWND h) override;
  FrameExtents frameExtents(HWND h, DWORD style) override;
  POINT cursorPos() override;
  POINT screenSize() override;
  std::vector<HostMonitor> monitors() override;
  int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
  void logError(const std::string& text) override;
  UINT popupMenu(HWND owner, const std::vector<HostMenuItem>& items, int x, int y) override;
  void accessibleEvent(DWORD event, HWND h, AccessibleObject* object) override;
  // The items written into the menu a host shows itself (a
  // StatusNotifierItem host, over D-Bus); each posts its command to `owner`
  // when chosen.
  static void writeMenuFor(QMenu* menu, HWND owner, const std::vector<HostMenuItem>& items);
  // Paints asked for during the event host's pumps are made at the pump's
  // end rather than posted to the toolkit, whose posted paint would wake the
  // loop once more on every tick.
  void paintAfterPumpsOf(QtEventHost* events);
  // Called when another client destroys a window the toolkit still holds
  // for us (a pager's or a script's "close"): nothing reaches the program
  // through that window any more.
  std::function<void()> onWindowDestroyedByOthers;

 private:
  HostWidget* widget(HWND h);
  HostWidget* widgetOf(std::uint32_t windowId);
  void frameReported(HostWidget* w);
  // Asks the window manager to put the frame's top-left at a place in the
  // form's pixels; false when it takes no such request.
  bool moveFrame(HostWidget* w, int left, int top);
  // Hands the window's decorations and top-most wish to the window manager.
  void tellWindowManager(HostWidget* w);
  // A hold of the frame's top-left that began (a map, a change of
  // decorations) ends by itself for a window manager that never answers.
  void timeHold(HostWidget* w, std::optional<WindowPresentation::HoldId> hold);
  // Tells the window manager whose window this one is (WM_TRANSIENT_FOR),
  // so that it is kept out of window lists and stays with its owner.
  void applyOwner(HostWidget* w);
  std::map<HWND, std::unique_ptr<HostWidget>> widgets_;
  // What the running pump asked to be painted, by window, in order.
  void paintPending();
  QtEventHost* events_ = nullptr;
  std::vector<std::pair<HWND, QRegion>> pendingPaints_;
  // Null off X11: the toolkit's window flags stand in.
  std::unique_ptr<X11WindowManager> wm_;
  // The frame the window manager would draw around a window, for a titled
  // one and for one with a border only: what it said last (or, for the
  // titled frame, what it estimated before any window was mapped).
  ReportedFrame frameFor(HostWidget* w, Decorations decorations) const;
  std::optional<ReportedFrame> titledFrame_, borderedFrame_;
  // The titled frame of the last run, for a window manager that gives no
  // estimate; what it draws now is kept for the next.
  FrameMemory frameMemory_;
  std::string windowManagerName_;
  // The windows' trees for a screen reader; made before any window, and the
  // first to go.
  std::unique_ptr<QtAccessibleTree> accessibility_ = std::make_unique<QtAccessibleTree>();
  friend class HostWidget;
};

}  // namespace lumbra::linuxp
