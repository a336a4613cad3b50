/*
 * Answers system-fact queries from public fields that the constructor fills and a caller may
 * change between queries. Each query raises its counter before it looks at its fail flag, so
 * failed queries are counted too.
 */
#include "platform/sim/sim_system_facts.h"

#include "platform/core/kernel/sysapi.h"

namespace lumbra::sim {

SimSystemFacts::SimSystemFacts() {
  memory.physValid = true;
  memory.totalPhys = 64ull * 1024 * 1024;
  memory.availPhys = 16ull * 1024 * 1024;
  memory.virtualValid = true;
  memory.totalVirtual = 0x7FFE0000ull;  // 2 GB less the guard regions
  memory.availVirtual = 0x7F000000ull;
  memory.totalPageFile = 128ull * 1024 * 1024;
  memory.availPageFile = 96ull * 1024 * 1024;

  versionInfo.platformId = VER_PLATFORM_WIN32_WINDOWS;
  versionInfo.major = 4;
  versionInfo.minor = 10;
  // The high word repeats the version, 0x04 and 0x0A for 4.10; only the low word, 0x07CE, is the
  // build 1998, so readers take LOWORD.
  versionInfo.build = 0x040A07CEu;  // 4.10.1998
  versionInfo.csdVersion = " A ";

  processorInfo.architecture = PROCESSOR_ARCHITECTURE_INTEL;
  processorInfo.processorType = PROCESSOR_INTEL_PENTIUM;
  processorInfo.level = 5;
}

MemoryFacts SimSystemFacts::memoryStatus() {
  ++memoryReads;
  if (failMemory) return MemoryFacts{};
  return memory;
}

std::optional<VersionFacts> SimSystemFacts::version() {
  ++versionReads;
  if (failVersion) return std::nullopt;
  return versionInfo;
}

std::optional<std::string> SimSystemFacts::loginUserName() {
  ++userNameReads;
  if (failUserName) return std::nullopt;
  return userName;
}

ProcessorFacts SimSystemFacts::processor() {
  ++processorReads;
  if (failProcessor) {
    // A fresh value keeps the type and level held in processorInfo out of the failed answer, and
    // clearing the flag brings them back.
    ProcessorFacts unknown;
    unknown.architecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
    return unknown;
  }
  return processorInfo;
}

}  // namespace lumbra::sim
