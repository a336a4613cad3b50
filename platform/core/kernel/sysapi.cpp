/*
 * Answers each query by asking the current platform's SystemFacts anew and copying the result into
 * the caller's record or buffer; nothing is kept between calls. Without a platform or its facts,
 * the memory figures stay as they were, the version and user name calls fail with a last error,
 * and the processor query reports an unknown architecture.
 */
#include "platform/core/kernel/sysapi.h"

#include <algorithm>
#include <cstring>

#include "platform/core/platform.h"
#include "platform/core/system_facts.h"

namespace lumbra {

namespace {
SystemFacts* facts() { return HasPlatform() ? CurrentPlatform().system : nullptr; }
}  // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  status->dwLength = sizeof(MEMORYSTATUS);
  SystemFacts* f = facts();
  if (!f) return;
  const MemoryFacts m = f->memoryStatus();
  if (m.physValid) {
    status->dwTotalPhys = m.totalPhys;
    // Capping the free figure at the total keeps the unsigned subtraction below from wrapping to a
    // huge number.
    status->dwAvailPhys = std::min(m.availPhys, m.totalPhys);
    const std::uint64_t used = m.totalPhys - status->dwAvailPhys;
    // The load is the used share in whole percent, rounded down: 8000 in total with 3000 free
    // gives 62. A total of zero gives 0 instead of a division by zero.
    status->dwMemoryLoad =
        m.totalPhys ? static_cast<DWORD>(100.0 * static_cast<double>(used) / static_cast<double>(m.totalPhys)) : 0;
    status->dwTotalPageFile = m.totalPageFile;
    status->dwAvailPageFile = m.availPageFile;
  }
  if (m.virtualValid) {
    status->dwTotalVirtual = m.totalVirtual;
    status->dwAvailVirtual = m.availVirtual;
  }
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  SystemFacts* f = facts();
  auto v = f ? f->version() : std::nullopt;
  if (!v) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->dwMajorVersion = v->major;
  info->dwMinorVersion = v->minor;
  info->dwBuildNumber = v->build;
  info->dwPlatformId = v->platformId;
  // At most 127 characters are copied, which leaves room for the terminator in the 128-byte field.
  const std::size_t n = std::min(v->csdVersion.size(), sizeof(info->szCSDVersion) - 1);
  std::memcpy(info->szCSDVersion, v->csdVersion.data(), n);
  info->szCSDVersion[n] = '\0';
  return TRUE;
}

BOOL GetUserNameA(char* buffer, DWORD* size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SystemFacts* f = facts();
  auto name = f ? f->loginUserName() : std::nullopt;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The name ends at its first zero byte, as a C string would.
  const std::size_t len = std::strlen(name->c_str());
  // The terminator counts towards the size, so "anna" needs 5. A null buffer takes this same path,
  // which lets a caller ask for the size first.
  if (!buffer || len + 1 > *size) {
    *size = static_cast<DWORD>(len + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name->c_str(), len + 1);
  *size = static_cast<DWORD>(len + 1);
  return TRUE;
}

void GetSystemInfo(SYSTEM_INFO* info) {
  if (!info) return;
  *info = SYSTEM_INFO{};
  SystemFacts* f = facts();
  ProcessorFacts p;
  if (f) {
    p = f->processor();
  } else {
    p.architecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
  }
  info->wProcessorArchitecture = p.architecture;
  info->dwPageSize = p.pageSize;
  info->lpMinimumApplicationAddress = 0x10000;
  info->dwNumberOfProcessors = p.numberOfProcessors;
  // One bit is set per processor, so 4 processors give 0xF. From 64 up the mask is all ones, since
  // shifting a 64-bit value by 64 is undefined.
  info->dwActiveProcessorMask =
      p.numberOfProcessors >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << p.numberOfProcessors) - 1);
  info->dwProcessorType = p.processorType;
  info->dwAllocationGranularity = 0x10000;
  info->wProcessorLevel = p.level;
  info->wProcessorRevision = p.revision;
}

}  // namespace lumbra
