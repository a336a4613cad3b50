/*
 * Keeps icons keyed by window and id, and logs each add, modify and remove with its outcome,
 * refused ones included. Mouse looks the icon up in the same map and posts its callback message to
 * the window.
 */
#include "platform/sim/sim_notification_area.h"

#include "platform/core/gdi/graphics.h"
#include "platform/core/user/windows.h"

namespace lumbra::sim {

bool SimNotificationArea::add(const NotifyIconState& icon) {
  // A second add of the same window and id fails and leaves the stored icon as it was.
  bool ok = available && !icons.count({icon.window, icon.id});
  if (ok) icons[{icon.window, icon.id}] = icon;
  calls.push_back(Call{Op::Add, icon, ok, IconImages(icon.icon)});
  return ok;
}

bool SimNotificationArea::modify(const NotifyIconState& icon) {
  bool ok = available && icons.count({icon.window, icon.id});
  if (ok) icons[{icon.window, icon.id}] = icon;
  calls.push_back(Call{Op::Modify, icon, ok, IconImages(icon.icon)});
  return ok;
}

bool SimNotificationArea::remove(HWND window, UINT id) {
  // While the area is unavailable the erase is skipped, so the icon stays in the map.
  bool ok = available && icons.erase({window, id}) > 0;
  NotifyIconState s;
  s.window = window;
  s.id = id;
  calls.push_back(Call{Op::Remove, s, ok, {}});
  return ok;
}

bool SimNotificationArea::Mouse(HWND window, UINT id, UINT mouseMessage) {
  auto it = icons.find({window, id});
  // An icon added without a callback message reports nothing.
  if (it == icons.end() || it->second.callbackMessage == 0) return false;
  return PostMessageA(window, it->second.callbackMessage, id, static_cast<LPARAM>(mouseMessage)) != FALSE;
}

}  // namespace lumbra::sim
