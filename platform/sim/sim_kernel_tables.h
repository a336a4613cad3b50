// Simulated free-resources figures: each settable, the source can be made
// unreachable or the function missing.
#pragma once

#include <vector>

#include "platform/core/kernel_tables.h"

namespace lumbra::sim {

class SimKernelTables : public KernelTables {
 public:
  LONG loadModule(const std::string& name) override;
  void freeModule(LONG instance) override;
  DWORD procAddress(LONG instance, const std::string& name) override;
  WORD call(DWORD proc, WORD kind) override;

  WORD systemFree = 100;
  WORD gdiFree = 100;
  WORD userFree = 100;
  // What the loader answers (below 32: failure) and whether the function exists.
  LONG loaderResult = 0x1000;
  bool procMissing = false;
  // Per call, when not empty: the next free figure returned (front first),
  // whatever the kind; lets a test give bar and hint different readings.
  std::vector<WORD> script;
  int loads = 0;
  int releases = 0;
  int calls = 0;
};

}  // namespace lumbra::sim
