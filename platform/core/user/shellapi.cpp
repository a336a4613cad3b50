/*
 * Translates notify-icon records into calls on the platform's notification area. A record may name
 * only some fields, so a map keyed by window and id remembers the state last accepted for each
 * icon; a modify merges the record into a copy of that and sends the complete state.
 * ResetShellState empties the map without calling the area.
 */
#include "platform/core/user/shellapi.h"

#include <map>

#include "platform/core/notification_area.h"
#include "platform/core/platform.h"
#include "platform/core/reset.h"

namespace lumbra {

namespace {

// What each icon shows now, so a modify can keep the fields it doesn't name.
std::map<std::pair<HWND, UINT>, NotifyIconState>& shown() {
  static std::map<std::pair<HWND, UINT>, NotifyIconState> icons;
  return icons;
}

NotificationArea* tray() { return HasPlatform() ? CurrentPlatform().tray : nullptr; }

// The tip ends at its terminator or at the end of the field; the shell
// shows at most 63 characters.
std::string tipOf(const NOTIFYICONDATA& d) {
  std::size_t n = 0;
  while (n < sizeof(d.szTip) - 1 && d.szTip[n] != '\0') ++n;
  return std::string(d.szTip, n);
}

void apply(NotifyIconState& s, const NOTIFYICONDATA& d) {
  if (d.uFlags & NIF_MESSAGE) s.callbackMessage = d.uCallbackMessage;
  if (d.uFlags & NIF_ICON) s.icon = d.hIcon;
  if (d.uFlags & NIF_TIP) s.tip = tipOf(d);
}

}  // namespace

bool NotificationAreaPresent() {
  NotificationArea* area = tray();
  return area && area->present();
}

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data) {
  NotificationArea* area = tray();
  if (!area || !data) return FALSE;
  if (data->cbSize != sizeof(NOTIFYICONDATA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto key = std::make_pair(data->hWnd, data->uID);
  switch (message) {
    case NIM_ADD: {
      NotifyIconState s;
      s.window = data->hWnd;
      s.id = data->uID;
      apply(s, *data);
      // The map is written only after the area accepts, so a refused add leaves it as it was.
      if (!area->add(s)) return FALSE;
      shown()[key] = s;
      return TRUE;
    }
    case NIM_MODIFY: {
      auto it = shown().find(key);
      NotifyIconState s;
      // Working on a copy keeps the remembered state intact if the area refuses. An icon not in
      // the map starts from a default state, and the area decides whether to take it.
      if (it != shown().end()) s = it->second;
      s.window = data->hWnd;
      s.id = data->uID;
      apply(s, *data);
      if (!area->modify(s)) return FALSE;
      shown()[key] = s;
      return TRUE;
    }
    case NIM_DELETE: {
      // Forgotten whatever the area answers, so a later modify of the same id can't pick up the
      // old tip or icon.
      shown().erase(key);
      return area->remove(data->hWnd, data->uID) ? TRUE : FALSE;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

void ResetShellState() { shown().clear(); }

}  // namespace lumbra
