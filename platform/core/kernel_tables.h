// What the free-resources probe reads where there is no 16-bit window
// manager: the kernel's object tables. The probe keeps the shape of its
// 16-bit call: load the source, look the function up, call it with a kind.
#pragma once

#include <optional>
#include <string>

#include "platform/core/wintypes.h"

namespace lumbra {

class KernelTables {
 public:
  virtual ~KernelTables() = default;
  // An instance handle of 32 or more, or an error code below 32 when the
  // source can't be reached.
  virtual LONG LoadModule(const std::string& name) = 0;
  virtual void FreeModule(LONG instance) = 0;
  // A nonzero address when the figures behind the function can be had now.
  virtual DWORD GetProcAddress(LONG instance, const std::string& name) = 0;
  // The free percentage of the kind, from the figures the lookup took.
  virtual WORD Call(DWORD proc, WORD kind) = 0;
};

}  // namespace lumbra
