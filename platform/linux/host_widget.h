// A frame window of the core on screen: a Qt top-level widget that the core
// paints and that turns the toolkit's mouse, key and window events into the
// core's messages.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <optional>

#include "platform/core/providers.h"
#include "platform/linux/window_presentation.h"
#include "platform/linux/x11_window_manager.h"

namespace lumbra::linuxp {

class QtDisplay;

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
  // The same in the device pixels the window manager gave.
  std::optional<ReportedFrame> deviceFrame;
  Decorations frameDecorations = Decorations::Full;
  // Where it stands with the window manager: mapping, framed, re-framing,
  // about to be hidden.
  WindowPresentation presentation;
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
