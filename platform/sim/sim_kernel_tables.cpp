#include "platform/sim/sim_kernel_tables.h"

namespace lumbra::sim {

LONG SimKernelTables::LoadModule(const std::string&) {
  ++loads;
  return loaderResult;
}

void SimKernelTables::FreeModule(LONG) { ++releases; }

DWORD SimKernelTables::GetProcAddress(LONG, const std::string& name) {
  return procMissing || name != "GetFreeSystemResources" ? 0 : 0x1234ABCDu;
}

WORD SimKernelTables::Call(DWORD, WORD kind) {
  ++calls;
  if (!script.empty()) {
    WORD v = script.front();
    script.erase(script.begin());
    return v;
  }
  switch (kind) {
    case 0: return systemFree;
    case 1: return gdiFree;
    case 2: return userFree;
    default: return 0;
  }
}

}  // namespace lumbra::sim
