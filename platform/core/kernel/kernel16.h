// The system's 16-bit services as 32-bit code reaches them: kernel32's
// export ordinals 35, 36 and 37 and QT_Thunk. Only the resource function of
// the 16-bit window manager is served, from the kernel's object tables.
#pragma once

#include <string>

#include "platform/core/kernel_tables.h"
#include "platform/core/wintypes.h"

namespace lumbra {

// Ordinal 35: an instance handle, or a value below 32 on failure.
LONG LoadLibrary16(const std::string& module);
// Ordinal 36.
void FreeLibrary16(LONG instance);
// Ordinal 37: the 16:16 address of an exported function, 0 when there is none.
DWORD GetProcAddress16(LONG instance, const std::string& name);
// Calls the 16-bit function at `proc` with one 16-bit argument.
WORD QT_Thunk(DWORD proc, WORD argument);

}  // namespace lumbra
