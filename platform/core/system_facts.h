// What the machine reports about itself: memory, operating-system version,
// the logged-in user and the processor, in the values the Win32 queries
// (sysapi.h) hand on. Figures are 64-bit: today's memory sizes overflow the
// old 32-bit fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/wintypes.h"

namespace lumbra {

struct MemoryFacts {
  // Physical memory and the process's user-mode address space are read from
  // different places and can fail apart; a figure that isn't valid is not
  // passed on.
  bool physValid = false;
  std::uint64_t totalPhys = 0;
  std::uint64_t availPhys = 0;
  bool virtualValid = false;
  std::uint64_t totalVirtual = 0;
  std::uint64_t availVirtual = 0;
  std::uint64_t totalPageFile = 0;
  std::uint64_t availPageFile = 0;
};

struct VersionFacts {
  DWORD platformId = 0;  // VER_PLATFORM_*
  DWORD major = 0;
  DWORD minor = 0;
  DWORD build = 0;
  std::string csdVersion;  // free text (service pack, kernel release)
};

struct ProcessorFacts {
  WORD architecture = 0;    // PROCESSOR_ARCHITECTURE_*
  DWORD processorType = 0;  // PROCESSOR_INTEL_* and the like; 0 when unknown
  WORD level = 0;
  WORD revision = 0;
  DWORD numberOfProcessors = 1;
  DWORD pageSize = 4096;
};

class SystemFacts {
 public:
  virtual ~SystemFacts() = default;
  virtual MemoryFacts memoryStatus() = 0;
  virtual std::optional<VersionFacts> version() = 0;
  virtual std::optional<std::string> loginUserName() = 0;
  virtual ProcessorFacts processor() = 0;
};

}  // namespace lumbra
