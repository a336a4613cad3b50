#include "platform/linux/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace lumbra::linuxp {

namespace {

// Where libdbus and GIO look for the user's bus when no address is given.
constexpr const char* kUserBusSocket = "/bus";

bool given(const char* value) { return value && *value; }

}  // namespace

bool SessionBusPresent(const char* address, const char* runtimeDir) {
  if (given(address)) return true;
  if (!given(runtimeDir)) return false;
  struct stat st {};
  const std::string socket = std::string(runtimeDir) + kUserBusSocket;
  return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void KeepSessionBusFromAutolaunching() {
  if (!SessionBusPresent(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR")))
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBusAddress, 1);
}

}  // namespace lumbra::linuxp
