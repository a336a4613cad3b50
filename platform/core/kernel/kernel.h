// Kernel services shaped as their Win32 counterparts.
#pragma once

#include "platform/core/wintypes.h"

namespace lumbra {

// Milliseconds since the system started, from the core clock: 32 bits,
// wrapping after about 49.7 days. Callers compare two readings by their
// difference taken as a signed 32-bit number.
DWORD GetTickCount();

}  // namespace lumbra
