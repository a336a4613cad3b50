#include "platform/linux/qt_notification_area.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/core/gdi/graphics.h"
#include "platform/core/text.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/menus.h"
#include "platform/linux/qt_display.h"
#include "platform/linux/qt_event_host.h"

namespace lumbra::linuxp {

namespace {

// An empty slot: a transparent picture keeps the icon's place in the tray.
const QImage& emptyPicture() {
  static const QImage img = [] {
    QImage i(16, 16, QImage::Format_ARGB32);
    i.fill(Qt::transparent);
    return i;
  }();
  return img;
}

std::vector<QImage> picturesOf(HICON h) {
  std::vector<QImage> pictures = IconImages(h);
  if (pictures.empty()) pictures.push_back(emptyPicture());
  return pictures;
}

QIcon iconOf(const std::vector<QImage>& pictures) {
  QIcon icon;
  for (const QImage& picture : pictures) icon.addPixmap(QPixmap::fromImage(picture));
  return icon;
}

constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// Whether the toolkit makes its tray icons StatusNotifierItems: it does when
// a watcher is on the session bus and a host has registered with it. One
// call for the property, at start-up: no introspection of the watcher.
bool statusNotifierHostPresent() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QString::fromLatin1(kWatcherService))) return false;
  QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kWatcherService),
                                                    QString::fromLatin1(kWatcherPath),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << QString::fromLatin1(kWatcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusReply<QDBusVariant> reply = bus.call(get);
  return reply.isValid() && reply.value().variant().toBool();
}

}  // namespace

QIcon TrayPicture(HICON h) { return iconOf(picturesOf(h)); }

QtNotificationArea::QtNotificationArea(QtDisplay* display) : display_(display) {}

QtNotificationArea::~QtNotificationArea() {
  for (auto& [key, e] : icons_)
    if (e.tray) e.tray->hide();
  // The icons go before their menus.
  for (auto& [key, e] : icons_) e.tray.reset();
}

void QtNotificationArea::show(Entry& e, const NotifyIconState& state) {
  e.callbackMessage = state.callbackMessage;
  std::vector<QImage> pictures = picturesOf(state.icon);
  if (pictures != e.pictures) {
    e.pictures = std::move(pictures);
    e.tray->setIcon(iconOf(e.pictures));
  }
  QString tip = ToQString(state.tip);  // UTF-8, cut on a whole character
  if (tip != e.tip) {
    e.tip = tip;
    e.tray->setToolTip(tip);
  }
}

// Without a notification area the add fails, as the shell's would, but the
// icon is kept: the toolkit docks it once a tray turns up.
bool QtNotificationArea::add(const NotifyIconState& icon) {
  const Key key{icon.window, icon.id};
  if (icons_.count(key)) return false;
  const bool trayThere = present();
  Entry& e = icons_[key];
  e.tray = std::make_unique<QSystemTrayIcon>();
  QObject::connect(e.tray.get(), &QSystemTrayIcon::activated, e.tray.get(),
                   [this, key](QSystemTrayIcon::ActivationReason reason) { activated(key, reason); });
  if (display_ && statusNotifierHostPresent()) giveMenu(key, e);
  show(e, icon);
  e.tray->show();
  return trayThere;
}

bool QtNotificationArea::modify(const NotifyIconState& icon) {
  auto it = icons_.find({icon.window, icon.id});
  if (it == icons_.end()) return false;
  show(it->second, icon);
  return true;
}

bool QtNotificationArea::remove(HWND window, UINT id) {
  auto it = icons_.find({window, id});
  if (it == icons_.end()) return false;
  // Take it out of the table first: hiding can run Qt's event handling.
  std::unique_ptr<QSystemTrayIcon> tray = std::move(it->second.tray);
  icons_.erase(it);
  tray->hide();
  return true;
}

void QtNotificationArea::giveMenu(const Key& key, Entry& e) {
  e.menu = std::make_unique<QMenu>();
  QObject::connect(e.menu.get(), &QMenu::aboutToShow, e.menu.get(), [this, key] { writeMenu(key); });
  e.tray->setContextMenu(e.menu.get());
  // Some hosts read the menu before they first open it: written once the
  // program has finished what it is doing.
  QTimer::singleShot(0, e.menu.get(), [this, key] { writeMenu(key); });
}

void QtNotificationArea::writeMenu(const Key& key) {
  auto it = icons_.find(key);
  if (it == icons_.end() || !it->second.menu || it->second.callbackMessage == 0) return;
  const auto [window, id] = key;
  const std::optional<NotifyIconMenu> asked = NotifyIconMenuOf(window, id);
  QtDisplay::writeMenuFor(it->second.menu.get(), asked ? asked->owner : 0,
                          asked ? asked->items : std::vector<HostMenuItem>{});
}

bool QtNotificationArea::present() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtNotificationArea::activated(const Key& key, int reason) {
  auto it = icons_.find(key);
  if (it == icons_.end()) return;
  const auto [window, id] = key;
  const UINT msg = it->second.callbackMessage;
  if (msg == 0) return;  // added without a callback message: nothing is sent
  auto post = [&](UINT mouse) { PostMessageA(window, msg, id, static_cast<LPARAM>(mouse)); };
  // The shell reports button releases; a double click comes between the
  // first release and the second (up, double click, up), and Qt has already
  // reported the first one as a trigger.
  switch (reason) {
    case QSystemTrayIcon::Trigger: post(WM_LBUTTONUP); break;
    case QSystemTrayIcon::DoubleClick:
      post(WM_LBUTTONDBLCLK);
      post(WM_LBUTTONUP);
      break;
    case QSystemTrayIcon::Context: post(WM_RBUTTONUP); break;
    case QSystemTrayIcon::MiddleClick: post(WM_MBUTTONUP); break;
    default: break;
  }
}

}  // namespace lumbra::linuxp
