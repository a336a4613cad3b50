// The free-resources probe: how many percent of one of the system's
// resource heaps are free now. Kinds: 0 system, 1 GDI, 2 user.
#pragma once

#include "platform/core/wintypes.h"

namespace lumbra {

constexpr WORD GFSR_SYSTEMRESOURCES = 0;
constexpr WORD GFSR_GDIRESOURCES = 1;
constexpr WORD GFSR_USERRESOURCES = 2;

// Raises Exception "Cannot load USER.EXE" or "Cannot get address of
// GetFreeSystemResources" when the source can't be reached.
WORD GetFreeResources(WORD kind);

// Overwritten by every call.
extern LONG Instance16;
extern DWORD FreeResourcesProc;

}  // namespace lumbra
