/*
 * Keeps the low 32 bits of NowMs(): 0x100000005 gives 5.
 */
#include "platform/core/kernel.h"

#include "platform/core/windows.h"

namespace lumbra {

DWORD GetTickCount() { return static_cast<DWORD>(NowMs() & 0xFFFFFFFFu); }

}  // namespace lumbra
