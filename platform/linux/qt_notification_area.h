// The notification area on the Linux desktop: one QSystemTrayIcon per
// (window, id), which Qt shows as a StatusNotifierItem or, failing that, as
// an XEmbed tray icon. Mouse actions come back as the icon's callback
// message posted to its window, as the Windows shell sends them.
#pragma once

#include <QImage>
#include <QString>
#include <map>
#include <memory>
#include <utility>

#include "platform/core/notification_area.h"

class QSystemTrayIcon;

namespace lumbra::linuxp {

class QtNotificationArea : public NotificationArea {
 public:
  QtNotificationArea();
  ~QtNotificationArea() override;
  QtNotificationArea(const QtNotificationArea&) = delete;
  QtNotificationArea& operator=(const QtNotificationArea&) = delete;

  bool add(const NotifyIconState& icon) override;
  bool modify(const NotifyIconState& icon) override;
  bool remove(HWND window, UINT id) override;

 private:
  struct Entry {
    std::unique_ptr<QSystemTrayIcon> tray;
    UINT callbackMessage = 0;
    // What the tray shows now: an unchanged picture or tip is not sent again.
    QImage image;
    QString tip;
  };
  using Key = std::pair<HWND, UINT>;

  void show(Entry& e, const NotifyIconState& state);
  void activated(const Key& key, int reason);

  std::map<Key, Entry> icons_;
};

}  // namespace lumbra::linuxp
