// Memory status, version, user name and processor queries, shaped as their
// Win32 counterparts and answered by the platform's SystemFacts.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"

namespace lumbra {

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
// Not a Windows platform: the version query on Linux reports this one.
constexpr DWORD VER_PLATFORM_LINUX = 0x4C4E;

constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_MIPS = 1;
constexpr WORD PROCESSOR_ARCHITECTURE_ALPHA = 2;
constexpr WORD PROCESSOR_ARCHITECTURE_PPC = 3;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
constexpr WORD PROCESSOR_ARCHITECTURE_IA64 = 6;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

constexpr DWORD PROCESSOR_INTEL_386 = 386;
constexpr DWORD PROCESSOR_INTEL_486 = 486;
constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;

// The four byte counts are 64-bit; the 32-bit fields of old overflow on
// today's machines.
struct MEMORYSTATUS {
  DWORD dwLength = 0;
  DWORD dwMemoryLoad = 0;
  std::uint64_t dwTotalPhys = 0;
  std::uint64_t dwAvailPhys = 0;
  std::uint64_t dwTotalPageFile = 0;
  std::uint64_t dwAvailPageFile = 0;
  std::uint64_t dwTotalVirtual = 0;
  std::uint64_t dwAvailVirtual = 0;
};

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize = 0;
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
  char szCSDVersion[128] = {};
};
static_assert(sizeof(OSVERSIONINFOA) == 148, "the version record keeps its Win32 size");

struct SYSTEM_INFO {
  WORD wProcessorArchitecture = 0;
  WORD wReserved = 0;
  DWORD dwPageSize = 0;
  std::uint64_t lpMinimumApplicationAddress = 0;
  std::uint64_t lpMaximumApplicationAddress = 0;
  std::uint64_t dwActiveProcessorMask = 0;
  DWORD dwNumberOfProcessors = 0;
  DWORD dwProcessorType = 0;
  DWORD dwAllocationGranularity = 0;
  WORD wProcessorLevel = 0;
  WORD wProcessorRevision = 0;
};

// Fills the figures the system can give; one it can't (the physical pair or
// the address-space pair) is left as the caller had it.
void GlobalMemoryStatus(MEMORYSTATUS* status);
// Fails (returns FALSE) unless dwOSVersionInfoSize is 148, or when the
// system's version can't be read.
BOOL GetVersionExA(OSVERSIONINFOA* info);
// `size` is the buffer's size, terminator included; on success it becomes
// the number of characters written with the terminator. A name that doesn't
// fit fails with ERROR_INSUFFICIENT_BUFFER and `size` set to what's needed.
BOOL GetUserNameA(char* buffer, DWORD* size);
void GetSystemInfo(SYSTEM_INFO* info);

}  // namespace lumbra
