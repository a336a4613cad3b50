// Kernel services about the running process itself, shaped as their Win32
// counterparts and answered by the platform's ProcessHost: its program
// file, its id, and reading the files it uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

namespace lumbra {

// The program's own instance (module) handle.
HINSTANCE HInstance();

// The full path of the program file when `module` is 0 or the program's own
// instance. Copies at most size - 1 characters and a terminating null and
// returns the number copied; a path that doesn't fit is cut, and size is
// returned with ERROR_INSUFFICIENT_BUFFER. 0 on failure (GetLastError).
DWORD GetModuleFileNameA(HMODULE module, char* fileName, DWORD size);

// 0 when the platform can't tell.
DWORD GetCurrentProcessId();

// The whole of a small file, as CreateFileA, GetFileSize, ReadFile and
// CloseHandle would give it to a reader that wants all of it at once. A
// bare or relative name is looked for from the current directory. FALSE
// with GetLastError: ERROR_OPEN_FAILED when it can't be opened,
// ERROR_FILE_TOO_LARGE when it holds more than maxBytes (nothing is read),
// ERROR_READ_FAULT when reading it failed; `bytes` is then left as it was.
BOOL ReadWholeFile(const std::string& fileName, DWORD maxBytes, std::vector<std::uint8_t>& bytes);

// As ReadWholeFile, for a file that comes with the program opened by its
// bare name: a file of that name in the current directory is used first;
// when there is none, the program's own copy (ProcessHost::readProgramFile).
BOOL ReadProgramFile(const std::string& fileName, DWORD maxBytes, std::vector<std::uint8_t>& bytes);

}  // namespace lumbra
