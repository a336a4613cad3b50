// The session bus, when there is none. D-Bus clients (Qt's, GIO's) that find
// neither $DBUS_SESSION_BUS_ADDRESS nor $XDG_RUNTIME_DIR/bus start a bus of
// their own through "dbus-launch --autolaunch" on an X display, and that
// bus outlives the display. Without a session bus Lumbra asks for none:
// its tray is then the XEmbed one, its menu local.
#pragma once

namespace lumbra::linuxp {

// Whether a session bus is there to talk to: an address in `address`
// (the value of $DBUS_SESSION_BUS_ADDRESS), or a socket "bus" in
// `runtimeDir` (the value of $XDG_RUNTIME_DIR). Null or empty: not given.
bool SessionBusPresent(const char* address, const char* runtimeDir);

// The address that makes every client in this process and its children
// fail to connect instead of starting a bus.
inline constexpr const char* kNoSessionBusAddress = "disabled:";

// Sets $DBUS_SESSION_BUS_ADDRESS to kNoSessionBusAddress when no session bus
// is present. Called first thing, before any library reads it.
void KeepSessionBusFromAutolaunching();

}  // namespace lumbra::linuxp
