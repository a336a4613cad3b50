/*
 * Forwards byte-wide port reads and writes to the current platform's port provider, looking it up
 * again on each call.
 */
#include "platform/core/kernel/ports.h"

#include "platform/core/platform.h"

namespace lumbra {

BYTE PortIn(WORD port) {
  if (!HasPlatform() || !CurrentPlatform().ports) return 0xFF;
  return CurrentPlatform().ports->read(port);
}

void PortOut(WORD port, BYTE value) {
  if (!HasPlatform() || !CurrentPlatform().ports) return;
  CurrentPlatform().ports->write(port, value);
}

}  // namespace lumbra
