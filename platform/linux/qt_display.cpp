#include "platform/linux/qt_display.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "platform/core/gdi/graphics.h"
#include "platform/core/text.h"
#include "platform/core/user/windows.h"
#include "platform/linux/host_widget.h"
#include "platform/linux/qt_event_host.h"

namespace lumbra::linuxp {

namespace {

QString menuText(const std::string& caption) { return ToQString(caption); }

void buildMenu(QMenu* menu, const std::vector<HostMenuItem>& items, std::map<QAction*, UINT>& commands) {
  for (const auto& item : items) {
    if (item.caption == "-") {
      menu->addSeparator();
      continue;
    }
    if (!item.children.empty()) {
      QMenu* sub = menu->addMenu(menuText(item.caption));
      sub->setEnabled(item.enabled);
      buildMenu(sub, item.children, commands);
      continue;
    }
    QAction* a = menu->addAction(menuText(item.caption));
    a->setCheckable(item.checked);
    a->setChecked(item.checked);
    a->setEnabled(item.enabled);
    if (item.isDefault) {
      QFont f = a->font();
      f.setBold(true);
      a->setFont(f);
    }
    commands[a] = item.command;
  }
}

}  // namespace

namespace {

// How long a frame's place is held for a window manager that doesn't
// answer a change of decorations.
constexpr int kReframeTimeoutMs = 1000;

// Until the window manager tells: the Windows 95 frame, a 3-pixel border
// and an 18-pixel caption.
constexpr ReportedFrame kDefaultTitledFrame{3, 3, 21, 3};

// Off X11 the toolkit's flags carry both wishes; changing them through the
// window handle keeps the window mapped.
void applyToolkitFlags(HostWidget* w) {
  Qt::WindowFlags flags = w->windowFlags();
  flags.setFlag(Qt::FramelessWindowHint, w->decorations != Decorations::Full);
  flags.setFlag(Qt::WindowStaysOnTopHint, w->topMost);
  w->overrideWindowFlags(flags);
  if (QWindow* window = w->windowHandle()) window->setFlags(flags);
}

}  // namespace

Decorations DecorationsFor(DWORD style) {
  if ((style & WS_CAPTION) == WS_CAPTION) return Decorations::Full;
  if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) return Decorations::BorderOnly;
  return Decorations::None;
}

// The window manager speaks in the screen's device pixels, the window model
// and the toolkit's widgets in the form's; these two are the only places
// where one turns into the other.
ReportedFrame FormFrame(const ReportedFrame& device, qreal scale) {
  auto form = [scale](int v) { return qRound(v / scale); };
  return ReportedFrame{form(device.left), form(device.right), form(device.top), form(device.bottom)};
}

QPoint DevicePoint(int x, int y, qreal scale) { return QPoint(qRound(x * scale), qRound(y * scale)); }

namespace {

qreal screenScale() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->devicePixelRatio() : 1.0;
}

}  // namespace

QtDisplay::QtDisplay() : wm_(X11WindowManager::Connect()) {
  if (!wm_) return;
  titledFrame_ = wm_->estimateFrame();
  windowManagerName_ = wm_->name();
  if (!titledFrame_) titledFrame_ = frameMemory_.recall(windowManagerName_);
  if (titledFrame_) titledFrame_ = FormFrame(*titledFrame_, screenScale());
  wm_->onFrameChanged = [this](std::uint32_t windowId) {
    // Read it once the toolkit has seen the rest of this batch of events
    // (the client area's new place among them).
    if (HostWidget* w = widgetOf(windowId)) QTimer::singleShot(0, w, [this, w] { frameReported(w); });
  };
  // Only frame windows count: the toolkit itself destroys the window of a
  // hint or menu under the widget it keeps, and no one else can reach
  // those (the window manager doesn't manage them). Its own destroys of a
  // frame window come after the widget is gone or has a new window.
  wm_->onDestroyed = [this](std::uint32_t windowId) {
    HostWidget* w = widgetOf(windowId);
    if (w && w->kind() == HostWindowKind::Normal && onWindowDestroyedByOthers) onWindowDestroyedByOthers();
  };
}

QtDisplay::~QtDisplay() = default;

HostWidget* QtDisplay::widget(HWND h) {
  auto it = widgets_.find(h);
  return it == widgets_.end() ? nullptr : it->second.get();
}

HostWidget* QtDisplay::widgetOf(std::uint32_t windowId) {
  for (auto& [h, w] : widgets_)
    if (w->internalWinId() == windowId) return w.get();
  return nullptr;
}

void QtDisplay::frameReported(HostWidget* w) {
  // A window that isn't mapped has no frame (the window manager says 0).
  if (!w->isVisible()) return;
  std::optional<ReportedFrame> drawn = wm_->drawnFrame(static_cast<std::uint32_t>(w->internalWinId()));
  if (!drawn) return;
  const std::optional<ReportedFrame> f = FormFrame(*drawn, w->devicePixelRatioF());
  w->deviceFrame = drawn;
  w->frame = f;
  w->frameDecorations = w->decorations;
  const bool hasTitle = f->top > f->left;
  if (w->decorations == Decorations::Full) {
    titledFrame_ = f;
    if (hasTitle) frameMemory_.remember(windowManagerName_, *drawn);
  }
  if (w->decorations == Decorations::BorderOnly) borderedFrame_ = f;
  HostFrameChanged(w->handle());
  // Once the frame for the wish is there, a window manager that kept the
  // client area in its place has moved the frame's top-left: put it back.
  const std::optional<FramePlace> back =
      w->presentation.frameReported(hasTitle == (w->decorations == Decorations::Full));
  if (!back) return;
  if (!moveFrame(w, back->x, back->y)) w->move(back->x, back->y);
}

bool QtDisplay::moveFrame(HostWidget* w, int left, int top) {
  const QPoint device = DevicePoint(left, top, w->devicePixelRatioF());
  return wm_->moveFrame(static_cast<std::uint32_t>(w->internalWinId()), device.x(), device.y());
}

void QtDisplay::createWindow(HWND h, HostWindowKind kind) {
  if (kind == HostWindowKind::Hidden) return;  // never shown: nothing to map
  widgets_[h] = std::make_unique<HostWidget>(h, kind, this);
}

void QtDisplay::timeHold(HostWidget* w, std::optional<WindowPresentation::HoldId> hold) {
  if (!hold) return;
  // Only a window manager that frames our windows answers with a frame.
  if (!wm_ || w->kind() != HostWindowKind::Normal) {
    w->presentation.holdExpired(*hold);
    return;
  }
  QTimer::singleShot(kReframeTimeoutMs, w, [w, id = *hold] { w->presentation.holdExpired(id); });
}

void QtDisplay::tellWindowManager(HostWidget* w) {
  if (w->kind() != HostWindowKind::Normal) return;
  if (!wm_) {
    applyToolkitFlags(w);
    return;
  }
  // Before the toolkit has made the window there is nothing to tell: the
  // wishes go on it when it is first shown.
  if (!w->internalWinId()) return;
  auto id = static_cast<std::uint32_t>(w->internalWinId());
  wm_->setDecorations(id, w->decorations, w->isVisible());
  wm_->setAbove(id, w->topMost, w->isVisible());
  wm_->setSkipTaskbar(id, w->owned || !w->taskbarEntry, w->isVisible());
}

void QtDisplay::destroyWindow(HWND h) {
  auto it = widgets_.find(h);
  if (it == widgets_.end()) return;
  std::unique_ptr<HostWidget> w = std::move(it->second);
  widgets_.erase(it);
  w->hide();
}

void QtDisplay::setCaption(HWND h, const std::string& text) {
  if (auto* w = widget(h)) w->setWindowTitle(ToQString(text));
}

void QtDisplay::setGeometry(HWND h, int left, int top, int clientWidth, int clientHeight) {
  auto* w = widget(h);
  if (!w) return;
  w->wantedPos = QPoint(left, top);
  w->presentation.placeWanted(FramePlace{left, top});
  if (w->kind() == HostWindowKind::Popup) {
    w->setGeometry(left, top, clientWidth, clientHeight);
    return;
  }
  // Top-level move() places the frame; resize() sizes the client area.
  // A shown window asks the window manager for the frame's place itself:
  // the toolkit's idea of the frame may be behind a change of decorations.
  if (w->framePos() != QPoint(left, top)) {
    if (!(wm_ && w->isVisible() && w->kind() == HostWindowKind::Normal && moveFrame(w, left, top))) w->move(left, top);
  }
  if (w->size() != QSize(clientWidth, clientHeight)) w->resize(clientWidth, clientHeight);
}

void QtDisplay::setVisible(HWND h, bool visible) {
  auto* w = widget(h);
  if (!w) return;
  // Shown again before the end of the turn: the hide never happens.
  if (visible && w->presentation.state() == PresentationState::HidePending) {
    w->presentation.show(FramePlace{w->wantedPos.x(), w->wantedPos.y()});
    return;
  }
  if (visible) {
    if (!w->isVisible()) w->presentation.unmapped();
    // A place given before the window exists is the frame's top-left; once
    // it exists, the client area goes inside the frame it had.
    if (w->internalWinId() && w->frame)
      w->setGeometry(QRect(w->wantedPos + QPoint(w->frame->left, w->frame->top), w->size()));
    else
      w->move(w->wantedPos);
    // The window manager forgets the states of a window it no longer maps;
    // the toolkit keeps what the property holds when it maps it.
    if (wm_ && w->kind() == HostWindowKind::Normal) {
      w->winId();
      tellWindowManager(w);
    }
    timeHold(w, w->presentation.show(FramePlace{w->wantedPos.x(), w->wantedPos.y()}));
    w->show();
    // The toolkit clears WM_TRANSIENT_FOR as it maps a window of this type;
    // the windows this one owns could not name it before it had a window.
    if (w->ownerOnScreen) applyOwner(w);
    for (auto& [h, owned] : widgets_)
      if (owned->ownerOnScreen == w->handle() && owned->isVisible()) applyOwner(owned.get());
  } else if (w->isVisible() && w->presentation.hide()) {
    // An unmap and a map in one go race with the window manager (a window
    // restored and shown again may end up withdrawn): a hide waits for the
    // end of the turn, and a show meanwhile cancels it.
    QTimer::singleShot(0, w, [w] {
      if (w->presentation.endOfTurn()) w->hide();
    });
  }
}

void QtDisplay::setMinimized(HWND h, bool minimized) {
  auto* w = widget(h);
  if (!w || w->isMinimized() == minimized) return;
  if (minimized)
    w->showMinimized();
  else if (w->isVisible())
    w->showNormal();
}

void QtDisplay::setStyle(HWND h, DWORD style, DWORD /*exStyle*/) {
  auto* w = widget(h);
  if (!w || w->kind() != HostWindowKind::Normal) return;
  Decorations d = DecorationsFor(style);
  if (d == w->decorations) return;
  w->decorations = d;
  if (w->isVisible()) timeHold(w, w->presentation.decorationsChanged(FramePlace{w->wantedPos.x(), w->wantedPos.y()}));
  tellWindowManager(w);
}

void QtDisplay::setTopMost(HWND h, bool topMost) {
  auto* w = widget(h);
  if (!w || w->kind() != HostWindowKind::Normal || w->topMost == topMost) return;
  w->topMost = topMost;
  tellWindowManager(w);
}

void QtDisplay::setOwner(HWND h, HWND owner) {
  auto* w = widget(h);
  if (!w || w->kind() != HostWindowKind::Normal || w->ownerOnScreen == owner) return;
  w->owned = owner != 0;
  w->ownerOnScreen = owner;
  if (w->isVisible()) applyOwner(w);
  tellWindowManager(w);
}

void QtDisplay::applyOwner(HostWidget* w) {
  HostWidget* owner = widget(w->ownerOnScreen);
  // An owner not yet shown has no window to name (making one early would
  // change how the toolkit places it): named once it is shown.
  if (owner == w || (owner && !owner->internalWinId())) owner = nullptr;
  w->winId();
  if (wm_) {
    wm_->setTransientFor(static_cast<std::uint32_t>(w->internalWinId()),
                         owner ? static_cast<std::uint32_t>(owner->internalWinId()) : 0);
    return;
  }
  if (QWindow* window = w->windowHandle()) window->setTransientParent(owner ? owner->windowHandle() : nullptr);
}

void QtDisplay::setTaskbarEntry(HWND h, bool shown) {
  auto* w = widget(h);
  if (!w || w->kind() != HostWindowKind::Normal || w->taskbarEntry == shown) return;
  w->taskbarEntry = shown;
  tellWindowManager(w);
}

void QtDisplay::setIcon(HWND h, HICON icon) {
  auto* w = widget(h);
  if (!w) return;
  // Every size the icon is drawn at: the title bar takes the small one.
  QIcon sizes;
  for (const QImage& image : IconImages(icon)) sizes.addPixmap(QPixmap::fromImage(image));
  w->setWindowIcon(sizes);
}

void QtDisplay::setCursor(HWND h, HCURSOR cursor) {
  auto* w = widget(h);
  if (!w) return;
  QImage image = IconImage(cursor);
  if (image.isNull()) {
    w->unsetCursor();
    return;
  }
  POINT hot = IconHotSpot(cursor);
  w->setCursor(QCursor(QPixmap::fromImage(image), hot.x, hot.y));
}

void QtDisplay::invalidate(HWND h, const RECT* r) {
  auto* w = widget(h);
  if (!w) return;
  const QRect area = r ? QRect(r->left, r->top, r->width(), r->height()) : w->rect();
  if (!events_ || !events_->pumping()) {
    w->update(area);
    return;
  }
  auto pending =
      std::find_if(pendingPaints_.begin(), pendingPaints_.end(), [h](const auto& p) { return p.first == h; });
  if (pending == pendingPaints_.end()) {
    pendingPaints_.emplace_back(h, QRegion(area));
  } else {
    pending->second += area;
  }
}

void QtDisplay::paintAfterPumpsOf(QtEventHost* events) {
  events_ = events;
  events_->setAfterPump([this] { paintPending(); });
}

void QtDisplay::paintPending() {
  // A paint may ask for another (or end a window): that one goes the
  // toolkit's way, as outside a pump.
  std::vector<std::pair<HWND, QRegion>> pending;
  pending.swap(pendingPaints_);
  for (const auto& [h, region] : pending)
    if (auto* w = widget(h)) w->repaint(region);
}

void QtDisplay::setForeground(HWND h) {
  if (auto* w = widget(h)) {
    w->raise();
    w->activateWindow();
  }
}

ReportedFrame QtDisplay::frameFor(HostWidget* w, Decorations decorations) const {
  if (w && w->frame && w->frameDecorations == decorations) return *w->frame;
  if (decorations == Decorations::BorderOnly) {
    if (borderedFrame_) return *borderedFrame_;
    // Not seen yet: the titled frame's side border all round.
    ReportedFrame titled = frameFor(w, Decorations::Full);
    return ReportedFrame{titled.left, titled.right, titled.left, titled.left};
  }
  return titledFrame_.value_or(kDefaultTitledFrame);
}

FrameExtents FrameModel(Decorations decorations, const ReportedFrame& titled, const ReportedFrame& bordered) {
  if (decorations == Decorations::None) return FrameExtents{0, 0, 0, 0, 0};
  // The sides stay the titled frame's whatever the window manager draws
  // without a title (xfwm4 draws nothing at all), so that only the height
  // changes with the title, by the caption, and the client area stays.
  if (decorations == Decorations::BorderOnly)
    return FrameExtents{titled.left, bordered.top, titled.right, bordered.bottom, 0};
  // The caption is all that the title adds to the frame's height (a window
  // manager may draw a handle at the bottom of titled windows only), so
  // that taking the title off and putting it back keep the client area and
  // a saved outer size means the same at every start.
  const int caption = std::max(0, (titled.top + titled.bottom) - (bordered.top + bordered.bottom));
  return FrameExtents{titled.left, bordered.top, titled.right, bordered.bottom, caption};
}

FrameExtents QtDisplay::frameExtents(HWND h, DWORD style) {
  HostWidget* w = widget(h);
  return FrameModel(DecorationsFor(style), frameFor(w, Decorations::Full), frameFor(w, Decorations::BorderOnly));
}

POINT QtDisplay::cursorPos() {
  QPoint p = QCursor::pos();
  return POINT{p.x(), p.y()};
}

POINT QtDisplay::screenSize() {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return POINT{640, 480};
  QRect g = s->geometry();
  return POINT{g.width(), g.height()};
}

// Each screen's work area is what the window manager leaves to windows
// once its panels and docks have their place (_NET_WORKAREA, cut to the
// screen).
std::vector<HostMonitor> QtDisplay::monitors() {
  auto toRect = [](const QRect& r) { return RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; };
  std::vector<HostMonitor> monitors;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) monitors.push_back(HostMonitor{toRect(primary->geometry()), toRect(primary->availableGeometry())});
  for (QScreen* s : QGuiApplication::screens())
    if (s != primary) monitors.push_back(HostMonitor{toRect(s->geometry()), toRect(s->availableGeometry())});
  return monitors;
}

int QtDisplay::messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  // An error report also goes to the journal or the terminal the program
  // was started from.
  if ((type & 0xF0) == MB_ICONERROR) std::fprintf(stderr, "lumbra: %s\n", text.c_str());
  QMessageBox box(widget(owner));
  box.setWindowTitle(ToQString(caption));
  box.setText(ToQString(text));
  switch (type & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (type & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  int r = box.exec();
  switch (r) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
  }
}

void QtDisplay::logError(const std::string& text) { std::fprintf(stderr, "lumbra: %s\n", text.c_str()); }

void QtDisplay::writeMenuFor(QMenu* menu, HWND owner, const std::vector<HostMenuItem>& items) {
  // The submenus are the menu's own children; clear() takes only actions.
  const QList<QMenu*> submenus = menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
  menu->clear();
  qDeleteAll(submenus);
  std::map<QAction*, UINT> commands;
  buildMenu(menu, items, commands);
  for (const auto& [action, command] : commands)
    QObject::connect(action, &QAction::triggered, action,
                     [owner, command = command] { PostMessageA(owner, WM_COMMAND, command, 0); });
}

UINT QtDisplay::popupMenu(HWND /*owner*/, const std::vector<HostMenuItem>& items, int x, int y) {
  QMenu menu;
  std::map<QAction*, UINT> commands;
  buildMenu(&menu, items, commands);
  QAction* chosen = menu.exec(QPoint(x, y));
  if (!chosen) return 0;
  auto it = commands.find(chosen);
  return it == commands.end() ? 0 : it->second;
}

void QtDisplay::accessibleEvent(DWORD event, HWND h, AccessibleObject* object) {
  accessibility_->event(event, widget(h), object);
}

}  // namespace lumbra::linuxp
