/*
 * Stands between Qt and the core for one top-level widget. Mouse, key, leave and close events
 * become messages passed to HostSendMessage for the widget's handle, while moves, resizes and
 * minimizing go through their own Host calls. Painting runs the other way: PaintWindow fills a
 * kept back buffer, which is then copied to the screen. moveEvent refreshes the frame measurements
 * that framePos subtracts to get the position it reports.
 */
#include "platform/linux/host_widget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

#include "platform/core/gdi/graphics.h"
#include "platform/core/text.h"
#include "platform/core/user/windows.h"
#include "platform/linux/qt_display.h"

namespace lumbra::linuxp {

namespace {

// The three ranges rely on Qt numbering these keys consecutively: Key_C is Key_A + 2 and gives 'A'
// + 2, which is 'C'. Zero means no counterpart, and the callers then send no key message.
WORD virtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WORD>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WORD>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as a key of its own, Backtab; the shift is still told by the state
    // bits.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Menu: return VK_APPS;
    default: return 0;
  }
}

std::uint32_t shiftState(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton) {
  // TShiftState bits: shift 1, alt 2, ctrl 4, left 8, right 16, middle 32.
  std::uint32_t s = 0;
  if (m & Qt::ShiftModifier) s |= 1;
  if (m & Qt::AltModifier) s |= 2;
  if (m & Qt::ControlModifier) s |= 4;
  if (b & Qt::LeftButton) s |= 8;
  if (b & Qt::RightButton) s |= 16;
  if (b & Qt::MiddleButton) s |= 32;
  return s;
}

// buttons() is the state after the event, so a left press carries MK_LBUTTON and the matching
// release does not.
WPARAM mouseKeys(QMouseEvent* e) {
  WPARAM w = 0;
  if (e->buttons() & Qt::LeftButton) w |= MK_LBUTTON;
  if (e->buttons() & Qt::RightButton) w |= MK_RBUTTON;
  if (e->buttons() & Qt::MiddleButton) w |= MK_MBUTTON;
  if (e->modifiers() & Qt::ShiftModifier) w |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) w |= MK_CONTROL;
  return w;
}

}  // namespace

HostWidget::HostWidget(HWND h, HostWindowKind kind, QtDisplay* display)
    : QWidget(nullptr, kind == HostWindowKind::Popup ? Qt::ToolTip | Qt::FramelessWindowHint : Qt::Window),
      handle_(h),
      kind_(kind),
      display_(display) {
  // With these two attributes Qt erases nothing before a paint, so paintEvent has to cover the
  // whole area it is given.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Without tracking, Qt reports moves only while a button is held, and hovering would send no
  // WM_MOUSEMOVE.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  if (kind == HostWindowKind::Popup) setAttribute(Qt::WA_ShowWithoutActivating);
}

QPoint HostWidget::framePos() const {
  // In device pixels first: at a scale that isn't whole, the form's pixels
  // of the client and of the frame are rounded each on its own.
  if (deviceFrame && display_->wm_ && internalWinId()) {
    if (auto at = display_->wm_->rootPosition(static_cast<std::uint32_t>(internalWinId()))) {
      // For example, at scale 1.5 a client area at 155 with a left border of 5 gives (155 - 5) /
      // 1.5 = 100.
      const qreal scale = devicePixelRatioF();
      return QPoint(qRound((at->first - deviceFrame->left) / scale), qRound((at->second - deviceFrame->top) / scale));
    }
  }
  // Without a device position the logical frame serves; with no reported frame at all, Qt's own
  // idea of it.
  if (frame) return geometry().topLeft() - QPoint(frame->left, frame->top);
  return frameGeometry().topLeft();
}

void HostWidget::paintEvent(QPaintEvent* e) {
  // Only what was invalidated is drawn again; the rest of the back buffer
  // stays as it was.
  // The buffer is in the screen's pixels, its ratio the screen's scale, so
  // that the form's drawing lands at the screen's resolution.
  QRect r = e->rect();
  const qreal scale = devicePixelRatioF();
  // Rounded up so that a partly covered last pixel has room: 101 wide at scale 1.25 is 126.25, so
  // 127 pixels.
  const QSize deviceSize(qCeil(width() * scale), qCeil(height() * scale));
  if (buffer_.size() != deviceSize || buffer_.devicePixelRatio() != scale) {
    buffer_ = QImage(deviceSize, QImage::Format_RGB32);
    buffer_.setDevicePixelRatio(scale);
    // A new buffer holds no earlier drawing, so the whole widget must be painted, not just the
    // invalidated part.
    r = rect();
  }
  // QRect's right() and bottom() are the last pixels inside, RECT's are one past them: x 0 and
  // width 10 give right() 9 and a RECT right of 10.
  if (!PaintWindow(handle_, buffer_, RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}))
    buffer_.fill(ColorToQRgb(clBtnFace));
  QPainter p(this);
  // The target is in logical units, the source in the buffer's own pixels, hence the scaling of
  // the second rectangle only.
  p.drawImage(QRectF(r), buffer_, QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale));
}

void HostWidget::sendMouse(unsigned msg, QMouseEvent* e) {
  // The point is relative to the widget in logical units, and can be negative when a drag leaves
  // it by the left or top.
  QPoint pt = e->position().toPoint();
  HostSendMessage(handle_, msg, mouseKeys(e), MAKELPARAM(pt.x(), pt.y()));
}

void HostWidget::mousePressEvent(QMouseEvent* e) {
  switch (e->button()) {
    case Qt::LeftButton: sendMouse(WM_LBUTTONDOWN, e); break;
    case Qt::RightButton: sendMouse(WM_RBUTTONDOWN, e); break;
    case Qt::MiddleButton: sendMouse(WM_MBUTTONDOWN, e); break;
    default: break;
  }
}

void HostWidget::mouseReleaseEvent(QMouseEvent* e) {
  switch (e->button()) {
    case Qt::LeftButton: sendMouse(WM_LBUTTONUP, e); break;
    case Qt::RightButton: sendMouse(WM_RBUTTONUP, e); break;
    case Qt::MiddleButton: sendMouse(WM_MBUTTONUP, e); break;
    default: break;
  }
}

// Qt sends this in place of the second press, so a double click arrives as down, up, double click,
// up.
void HostWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  switch (e->button()) {
    case Qt::LeftButton: sendMouse(WM_LBUTTONDBLCLK, e); break;
    case Qt::RightButton: sendMouse(WM_RBUTTONDBLCLK, e); break;
    case Qt::MiddleButton: sendMouse(WM_MBUTTONDBLCLK, e); break;
    default: break;
  }
}

void HostWidget::mouseMoveEvent(QMouseEvent* e) { sendMouse(WM_MOUSEMOVE, e); }

void HostWidget::leaveEvent(QEvent*) { HostSendMessage(handle_, WM_MOUSELEAVE, 0, 0); }

void HostWidget::keyPressEvent(QKeyEvent* e) {
  std::uint32_t shift = shiftState(e->modifiers());
  WORD vk = virtualKey(e->key());
  bool alt = e->modifiers() & Qt::AltModifier;
  // The LPARAM holds the shiftState bits, not the repeat count and scan code Windows puts there. A
  // key such as '.' has no code here and sends only its character below.
  if (vk) HostSendMessage(handle_, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, static_cast<LPARAM>(shift));
  // A character message carries one byte, and texts are UTF-8: only ASCII
  // is typed into the edit boxes (the interval box wants digits).
  QString text = e->text();
  // Of the control characters only Backspace, Return and Escape pass, so Tab's 0x09 is not sent as
  // a character. Delete's 0x7F is left out as well; that key goes only as VK_DELETE.
  if (!alt && text.size() == 1 && text[0].unicode() < 0x80 && text[0].unicode() != 0x7F &&
      (text[0].unicode() >= 0x20 || vk == VK_BACK || vk == VK_RETURN || vk == VK_ESCAPE))
    HostSendMessage(handle_, WM_CHAR, text[0].unicode(), 0);
}

void HostWidget::keyReleaseEvent(QKeyEvent* e) {
  WORD vk = virtualKey(e->key());
  bool alt = e->modifiers() & Qt::AltModifier;
  if (vk) HostSendMessage(handle_, alt ? WM_SYSKEYUP : WM_KEYUP, vk, static_cast<LPARAM>(shiftState(e->modifiers())));
}

void HostWidget::closeEvent(QCloseEvent* e) {
  // The program decides: the request goes through the window's procedure.
  e->ignore();
  HostSendMessage(handle_, WM_CLOSE, 0, 0);
}

void HostWidget::moveEvent(QMoveEvent*) {
  if (kind_ != HostWindowKind::Normal || !isVisible()) return;
  // The frame as it is now: the report of a new one may still be queued.
  if (display_->wm_) {
    // Both frame forms and the decorations they belong to are updated together, before framePos
    // below reads them.
    if (auto f = display_->wm_->drawnFrame(static_cast<std::uint32_t>(internalWinId()))) {
      deviceFrame = f;
      frame = FormFrame(*f, devicePixelRatioF());
      frameDecorations = decorations;
    }
  }
  if (!presentation.reportsMoves()) return;  // the window manager is making a new frame
  // Stored before the core is told, so that whatever it does in answer already finds the new
  // place.
  wantedPos = framePos();
  HostWindowMoved(handle_, wantedPos.x(), wantedPos.y());
}

// The size is the client area's in logical units, without the frame.
void HostWidget::resizeEvent(QResizeEvent*) {
  if (kind_ != HostWindowKind::Normal) return;
  HostClientResized(handle_, width(), height());
}

void HostWidget::changeEvent(QEvent* e) {
  // Other state changes, such as maximizing, come here too and report the window as not minimized.
  if (e->type() == QEvent::WindowStateChange) HostMinimizedChanged(handle_, isMinimized());
  QWidget::changeEvent(e);
}

}  // namespace lumbra::linuxp
