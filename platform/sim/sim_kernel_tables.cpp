/*
 * Answers free-resources queries from settable figures and counts the loads, releases and calls;
 * the handle and address passed in are ignored.
 */
#include "platform/sim/sim_kernel_tables.h"

namespace lumbra::sim {

LONG SimKernelTables::loadModule(const std::string&) {
  ++loads;
  return loaderResult;
}

void SimKernelTables::freeModule(LONG) { ++releases; }

DWORD SimKernelTables::procAddress(LONG, const std::string& name) {
  return procMissing || name != "GetFreeSystemResources" ? 0 : 0x1234ABCDu;
}

WORD SimKernelTables::call(DWORD, WORD kind) {
  ++calls;
  // Scripted figures win over the kind; once they run out, the settable fields answer again.
  if (!script.empty()) {
    WORD v = script.front();
    script.erase(script.begin());
    return v;
  }
  switch (kind) {
    case GFSR_SYSTEMRESOURCES: return systemFree;
    case GFSR_GDIRESOURCES: return gdiFree;
    case GFSR_USERRESOURCES: return userFree;
    default: return 0;
  }
}

}  // namespace lumbra::sim
