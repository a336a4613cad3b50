// The name of the X display the program is connected to: the one Qt's
// -display option named, else $DISPLAY, as Xlib opened it. Empty when the
// program has no X11 connection (Wayland, the offscreen platform).
#pragma once

#include <string>

namespace lumbra::linuxp {

std::string ConnectedDisplayName();

}  // namespace lumbra::linuxp
