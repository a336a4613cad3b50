#include "probes/resources.h"

#include "platform/core/exceptions.h"
#include "platform/core/kernel_tables.h"
#include "platform/core/platform.h"

namespace lumbra {

LONG Instance16 = 0;
DWORD FreeResourcesProc = 0;

WORD GetFreeResources(WORD kind) {
  KernelTables* tables = CurrentPlatform().kernelTables;
  // No source at all is a module that can't be loaded.
  Instance16 = tables ? tables->LoadModule("user.exe") : 2;
  if (Instance16 < 32) throw Exception("Cannot load USER.EXE");
  tables->FreeModule(Instance16);
  FreeResourcesProc = tables->GetProcAddress(Instance16, "GetFreeSystemResources");
  if (FreeResourcesProc == 0) throw Exception("Cannot get address of GetFreeSystemResources");
  return tables->Call(FreeResourcesProc, kind);
}

}  // namespace lumbra
