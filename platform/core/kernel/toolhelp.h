// Processes as 32-bit code sees them: a snapshot of the running processes
// walked entry by entry, a process opened for reading its memory, and the
// read itself.
#pragma once

#include <cstddef>

#include "platform/core/kernel/kernel_objects.h"
#include "platform/core/wintypes.h"

namespace lumbra {

constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;
constexpr DWORD PROCESS_VM_READ = 0x0010;
constexpr std::size_t MAX_PATH = 260;

struct PROCESSENTRY32 {
  DWORD dwSize = 0;
  DWORD cntUsage = 0;
  DWORD th32ProcessID = 0;
  DWORD th32DefaultHeapID = 0;
  DWORD th32ModuleID = 0;
  DWORD cntThreads = 0;
  DWORD th32ParentProcessID = 0;
  LONG pcPriClassBase = 0;
  DWORD dwFlags = 0;
  char szExeFile[MAX_PATH] = {};  // the executable's path, cut to fit
};
static_assert(sizeof(PROCESSENTRY32) == 296, "the record callers size their entries by");

// INVALID_HANDLE_VALUE when no snapshot can be taken.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// False at the end of the snapshot, or when the entry's dwSize is too small.
BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry);
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry);
// 0 when the process can't be opened.
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
// Copies `size` bytes from `address` in the process; false when it can't.
BOOL ReadProcessMemory(HANDLE process, DWORD address, void* buffer, std::size_t size, std::size_t* bytesRead);
// Closes a snapshot or a process handle; false when `h` is neither.
bool CloseToolhelpHandle(HANDLE h);
// Process snapshots open.
std::size_t ToolhelpHandleCount();

}  // namespace lumbra
