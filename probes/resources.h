// The free-resources probe: how many percent of one of the system's
// resource heaps are free now. Kinds: 0 system, 1 GDI, 2 user.
#pragma once

#include "platform/core/kernel/kernel16.h"
#include "platform/core/wintypes.h"

namespace lumbra {

// Raises Exception "Cannot load USER.EXE" or "Cannot get address of
// GetFreeSystemResources" when the source can't be reached.
WORD GetFreeResources(WORD kind);

// Overwritten by every call.
extern LONG Instance16;
extern DWORD FreeResourcesProc;

}  // namespace lumbra
