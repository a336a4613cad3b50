// Named kernel objects and the process token: the handles of the core's own
// kernel objects, the named file mapping that serves as a marker between
// copies of the program, and the privileges of the process.
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/wintypes.h"

namespace lumbra {

constexpr HANDLE INVALID_HANDLE_VALUE = 0xFFFFFFFFu;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;

constexpr DWORD TOKEN_QUERY = 0x0008;
constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
constexpr DWORD SE_PRIVILEGE_ENABLED = 0x00000002;
constexpr const char* SE_SHUTDOWN_NAME = "SeShutdownPrivilege";

constexpr DWORD ERROR_NOT_ALL_ASSIGNED = 1300;
constexpr DWORD ERROR_NO_SUCH_PRIVILEGE = 1313;
constexpr DWORD ERROR_NO_TOKEN = 1008;

struct SECURITY_ATTRIBUTES;

struct LUID {
  DWORD LowPart = 0;
  LONG HighPart = 0;
  bool operator==(const LUID&) const = default;
};
struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes = 0;
};
struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount = 0;
  LUID_AND_ATTRIBUTES Privileges[1];
};
static_assert(sizeof(TOKEN_PRIVILEGES) == 16, "the record with room for one entry");

// A named mapping of the paging file. The name is a marker between copies
// of the program: the first to make it holds it; a later one gets a handle
// with GetLastError ERROR_ALREADY_EXISTS. Only such mappings are made (no
// file behind them, no view of their contents). 0 when it can't be made.
HANDLE CreateFileMappingA(HANDLE file, const SECURITY_ATTRIBUTES* attributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, const char* name);

// The own process, as a pseudo handle that needs no closing.
HANDLE GetCurrentProcess();
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);
// Privileges of the local system only (systemName null or empty).
BOOL LookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid);
// TRUE when the call went through, also when a privilege isn't held (then
// GetLastError is ERROR_NOT_ALL_ASSIGNED).
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges, const TOKEN_PRIVILEGES* newState,
                           DWORD bufferLength, TOKEN_PRIVILEGES* previousState, DWORD* returnLength);

// Every handle the kernel hands out: mappings, tokens, process snapshots
// and processes.
BOOL CloseHandle(HANDLE h);
// Kernel object handles open.
std::size_t KernelHandleCount();

void ResetKernelObjects();

}  // namespace lumbra
