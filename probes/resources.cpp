#include "probes/resources.h"

#include "platform/core/kernel/kernel16.h"
#include "platform/core/vcl/exceptions.h"

namespace lumbra {

namespace {
// A 16-bit load answers below this with an error code, not an instance.
constexpr LONG kFirstInstanceHandle = 32;
}  // namespace

LONG Instance16 = 0;
DWORD FreeResourcesProc = 0;

WORD GetFreeResources(WORD kind) {
  Instance16 = LoadLibrary16("user.exe");
  if (Instance16 < kFirstInstanceHandle) throw Exception("Cannot load USER.EXE");
  // The system itself keeps the module loaded.
  FreeLibrary16(Instance16);
  FreeResourcesProc = GetProcAddress16(Instance16, "GetFreeSystemResources");
  if (FreeResourcesProc == 0) throw Exception("Cannot get address of GetFreeSystemResources");
  return QT_Thunk(FreeResourcesProc, kind);
}

}  // namespace lumbra
