// The real event loop and display: Qt's event loop drives the core's posted
// messages and timers (so nested loops of menus and message boxes keep the
// timers running), and each frame window of the core is a Qt top-level
// widget on X11 that the core paints and feeds input from.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "platform/core/providers.h"
#include "platform/linux/frame_memory.h"
#include "platform/linux/x11_window_manager.h"

class QMenu;

namespace lumbra::linuxp {

class QtEventHost : public QObject, public EventHost {
 public:
  QtEventHost();
  std::uint64_t nowMs() override;
  void wake() override;
  void scheduleTimer(std::optional<std::uint64_t> dueMs) override;
  void processEvents() override;
  void waitEvents(std::uint64_t untilMs) override;
  void run() override;
  void stop() override;

 private:
  QTimer timer_;
  bool wakePending_ = false;
  bool stopped_ = false;
  QEventLoop* loop_ = nullptr;
};

class HostWidget;

// What the window manager draws around a window of these style bits.
Decorations DecorationsFor(DWORD style);

// The frame the window model counts around a window with these
// decorations, from what the window manager draws around a titled window
// and around one without its title.
FrameExtents FrameModel(Decorations decorations, const ReportedFrame& titled, const ReportedFrame& bordered);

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
  // While set, a popup menu is not run here but written into `menu` for a
  // host that shows it itself (a StatusNotifierItem host, over D-Bus); each
  // item then posts its command to the menu's owner when chosen.
  void setMenuTarget(QMenu* menu) { menuTarget_ = menu; }

 private:
  HostWidget* widget(HWND h);
  HostWidget* widgetOf(std::uint32_t windowId);
  void frameReported(HostWidget* w);
  // Hands the window's decorations and top-most wish to the window manager.
  void tellWindowManager(HostWidget* w);
  // Keeps the frame's top-left where the window model has it while the
  // window manager makes a new frame (a change of decorations, a map).
  void holdFramePos(HostWidget* w);
  // The menu as a host that shows it itself gets it.
  static void writeMenuFor(QMenu* menu, HWND owner, const std::vector<HostMenuItem>& items);
  // Tells the window manager whose window this one is (WM_TRANSIENT_FOR),
  // so that it is kept out of window lists and stays with its owner.
  void applyOwner(HostWidget* w);
  std::map<HWND, std::unique_ptr<HostWidget>> widgets_;
  // Null off X11: the toolkit's window flags stand in.
  std::unique_ptr<X11WindowManager> wm_;
  QMenu* menuTarget_ = nullptr;
  // The frame the window manager would draw around a window, for a titled
  // one and for one with a border only: what it said last (or, for the
  // titled frame, what it estimated before any window was mapped).
  ReportedFrame frameFor(HostWidget* w, Decorations decorations) const;
  std::optional<ReportedFrame> titledFrame_, borderedFrame_;
  // The titled frame of the last run, for a window manager that gives no
  // estimate; what it draws now is kept for the next.
  FrameMemory frameMemory_;
  std::string windowManagerName_;
  friend class HostWidget;
};

class HostWidget : public QWidget {
 public:
  HostWidget(HWND h, HostWindowKind kind, QtDisplay* display);
  HWND handle() const { return handle_; }
  HostWindowKind kind() const { return kind_; }
  // The place the core wants for the frame's top-left.
  QPoint wantedPos;
  // What the window manager was asked for.
  Decorations decorations = Decorations::Full;
  bool topMost = false;
  // Owned by another window: no entry in the taskbar or the pager, and
  // transient for the owner's window on screen (0: none).
  bool owned = false;
  HWND ownerOnScreen = 0;
  // Standing in for a window that has put its taskbar button away.
  bool taskbarEntry = true;
  // The frame it last reported around this window, and for which wish.
  std::optional<ReportedFrame> frame;
  Decorations frameDecorations = Decorations::Full;
  // While the window manager makes a new frame: where its top-left stays.
  std::optional<QPoint> keptFramePos;
  // Hidden at the end of this turn of the event loop, unless shown again
  // meanwhile.
  bool hidePending = false;
  // Where the frame's top-left is, from the client area's place.
  QPoint framePos() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void sendMouse(unsigned msg, QMouseEvent* e);
  HWND handle_;
  HostWindowKind kind_;
  QtDisplay* display_;
  QImage buffer_;
};

}  // namespace lumbra::linuxp
