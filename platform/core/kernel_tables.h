// What stands behind the 16-bit services (kernel16.h) where there is no
// 16-bit window manager: the kernel's object tables. The provider keeps the
// shape of the 16-bit call: load the source, look the function up, call it
// with a kind.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

namespace lumbra {

// The kinds of GetFreeSystemResources.
constexpr WORD GFSR_SYSTEMRESOURCES = 0;
constexpr WORD GFSR_GDIRESOURCES = 1;
constexpr WORD GFSR_USERRESOURCES = 2;

class KernelTables {
 public:
  virtual ~KernelTables() = default;
  // An instance handle of 32 or more, or an error code below 32 when the
  // source can't be reached.
  virtual LONG loadModule(const std::string& name) = 0;
  virtual void freeModule(LONG instance) = 0;
  // A nonzero address when the figures behind the function can be had now.
  virtual DWORD procAddress(LONG instance, const std::string& name) = 0;
  // The free percentage of the kind, from the figures the lookup took.
  virtual WORD call(DWORD proc, WORD kind) = 0;
};

}  // namespace lumbra
