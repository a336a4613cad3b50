/*
 * Keeps a map from window handles to accessible objects and a flag for whether anyone listens. The
 * map holds bare pointers and deletes none, so an entry must be cleared with a null object before
 * its object goes. The flag gates events only; lookups work without it.
 */
#include "platform/core/user/accessible.h"

#include <unordered_map>

#include "platform/core/providers.h"
#include "platform/core/reset.h"
#include "platform/core/user/window_records.h"

namespace lumbra {

namespace {

std::unordered_map<HWND, AccessibleObject*>& windowObjects() {
  static std::unordered_map<HWND, AccessibleObject*> objects;
  return objects;
}

bool listening = false;

}  // namespace

void SetWindowAccessible(HWND h, AccessibleObject* object) {
  if (object)
    windowObjects()[h] = object;
  else
    windowObjects().erase(h);
}

AccessibleObject* WindowAccessible(HWND h) {
  auto it = windowObjects().find(h);
  return it == windowObjects().end() ? nullptr : it->second;
}

bool AccessibilityListening() { return listening; }

void SetAccessibilityListening(bool on) { listening = on; }

void NotifyWinEvent(DWORD event, HWND h, AccessibleObject* object) {
  if (!listening) return;
  // With no platform installed, the event is dropped.
  if (auto* d = Display()) d->accessibleEvent(event, h, object);
}

void ResetAccessibleState() {
  windowObjects().clear();
  listening = false;
}

}  // namespace lumbra
