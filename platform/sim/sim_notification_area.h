// The simulated notification area: keeps the icons, records every call and
// can be made unavailable (no tray: every call fails). A call's record keeps
// the pictures its icon handle carried then, since the handle may go later.
#pragma once

#include <QImage>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/notification_area.h"

namespace lumbra::sim {

class SimNotificationArea : public NotificationArea {
 public:
  enum class Op { Add, Modify, Remove };
  struct Call {
    Op op;
    NotifyIconState state;
    bool ok;
    std::vector<QImage> pictures;  // every size, largest first; none for no icon
  };

  bool add(const NotifyIconState& icon) override;
  bool modify(const NotifyIconState& icon) override;
  bool remove(HWND window, UINT id) override;
  bool present() override { return available; }

  // A mouse action on an icon: posts its callback message as the shell does.
  bool Mouse(HWND window, UINT id, UINT mouseMessage);

  bool available = true;
  std::map<std::pair<HWND, UINT>, NotifyIconState> icons;
  std::vector<Call> calls;
};

}  // namespace lumbra::sim
