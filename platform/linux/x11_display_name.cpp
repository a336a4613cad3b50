#include "platform/linux/x11_display_name.h"

#include <QGuiApplication>
#include <cstdlib>

// Last: Xlib's macros (None, Bool, Status ...) reach nothing after it.
#include <X11/Xlib.h>

namespace lumbra::linuxp {

std::string ConnectedDisplayName() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!app) return {};
  // Xlib keeps the name it opened, whichever of the two gave it.
  if (Display* display = app->display()) return DisplayString(display);
  // A Qt built without Xlib: $DISPLAY, which it opened unless -display said
  // otherwise.
  const char* env = std::getenv("DISPLAY");
  return env ? env : "";
}

}  // namespace lumbra::linuxp
