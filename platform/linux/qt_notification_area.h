// The notification area on the Linux desktop: one QSystemTrayIcon per
// (window, id), which Qt shows as a StatusNotifierItem or, failing that, as
// an XEmbed tray icon. Mouse actions come back as the icon's callback
// message posted to its window, as the Windows shell sends them.
//
// The tray gets every size an icon is drawn at, so the host shows the
// drawing made for its own size rather than another one scaled.
//
// A StatusNotifierItem host (KDE's tray, GNOME's AppIndicator) shows the
// icon's menu itself, over D-Bus: there the icon carries a menu that is
// written afresh each time the host opens it, from the items the icon's
// window gives when asked (NotifyIconMenuOf). An XEmbed tray
// reports the right click as before and the program shows its own menu.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/notification_area.h"

class QMenu;
class QSystemTrayIcon;

namespace lumbra::linuxp {

class QtDisplay;

// What the tray is given for an icon handle: a pixmap for each of its sizes,
// or a transparent 16 x 16 one for an empty slot.
QIcon TrayPicture(HICON h);

class QtNotificationArea : public NotificationArea {
 public:
  // With a display, a host that shows menus itself gets the icon's menu;
  // without one, every host gets the right click.
  explicit QtNotificationArea(QtDisplay* display = nullptr);
  ~QtNotificationArea() override;
  QtNotificationArea(const QtNotificationArea&) = delete;
  QtNotificationArea& operator=(const QtNotificationArea&) = delete;

  bool add(const NotifyIconState& icon) override;
  bool modify(const NotifyIconState& icon) override;
  bool remove(HWND window, UINT id) override;
  bool present() override;

 private:
  struct Entry {
    std::unique_ptr<QMenu> menu;  // for a host that shows it itself
    std::unique_ptr<QSystemTrayIcon> tray;
    UINT callbackMessage = 0;
    // What the tray shows now: unchanged pictures or tip are not sent again.
    std::vector<QImage> pictures;
    QString tip;
  };
  using Key = std::pair<HWND, UINT>;

  void show(Entry& e, const NotifyIconState& state);
  void activated(const Key& key, int reason);
  void giveMenu(const Key& key, Entry& e);
  void writeMenu(const Key& key);

  QtDisplay* display_;
  std::map<Key, Entry> icons_;
};

}  // namespace lumbra::linuxp
