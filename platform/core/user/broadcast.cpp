#include "platform/core/user/broadcast.h"

#include "platform/core/instance_bus.h"
#include "platform/core/platform.h"
#include "platform/core/user/windows.h"

namespace lumbra {

namespace {

constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr LONG kBroadcastFailed = -1;
constexpr LONG kBroadcastSent = 1;

void postToOwnWindows(UINT msg, WPARAM w, LPARAM l) {
  for (HWND h : EnumWindowsInZOrder()) PostMessageA(h, msg, w, l);
}

}  // namespace

LONG BroadcastSystemMessage(DWORD flags, DWORD* recipients, UINT msg, WPARAM w, LPARAM l) {
  if (!(flags & BSF_POSTMESSAGE) || !recipients) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kBroadcastFailed;
  }
  if (!(flags & BSF_IGNORECURRENTTASK)) postToOwnWindows(msg, w, l);
  // Only applications are reached on this system, and only through a name.
  if (*recipients != BSM_APPLICATIONS && *recipients != BSM_ALLCOMPONENTS) return kBroadcastSent;
  *recipients = BSM_APPLICATIONS;
  std::string name = msg >= kFirstRegisteredMessage ? RegisteredMessageName(msg) : std::string();
  InstanceBus* bus = HasPlatform() ? CurrentPlatform().instances : nullptr;
  if (name.empty() || !bus) return kBroadcastSent;
  // Nobody holding the name is not a failure: no program wanted it.
  bus->post(name, w, l);
  return kBroadcastSent;
}

void DeliverBroadcast(const std::string& name, WPARAM w, LPARAM l) {
  postToOwnWindows(RegisterWindowMessageA(name), w, l);
}

}  // namespace lumbra
