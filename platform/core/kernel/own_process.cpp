/*
 * Answers questions about the running program by asking the platform's process host and turning
 * its results into Win32 return values and last-error codes. Both file readers fill a local buffer
 * first and share one translation step, which hands the bytes over only when the read is done.
 */
#include "platform/core/kernel/own_process.h"

#include <algorithm>
#include <cstring>

#include "platform/core/platform.h"
#include "platform/core/process_host.h"

namespace lumbra {

namespace {

ProcessHost* host() { return HasPlatform() ? CurrentPlatform().process : nullptr; }

}  // namespace

HINSTANCE HInstance() { return 0x400000; }

DWORD GetModuleFileNameA(HMODULE module, char* fileName, DWORD size) {
  if (module != 0 && module != HInstance()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  ProcessHost* h = host();
  const std::string path = h ? h->programPath() : std::string();
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (size == 0 || !fileName) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // size is at least 1 here, so size - 1 can't wrap. With a size of 10 and a path of 20
  // characters, 9 are copied, the null goes to index 9, and 10 is returned.
  const std::size_t copied = std::min<std::size_t>(path.size(), size - 1);
  std::memcpy(fileName, path.data(), copied);
  fileName[copied] = '\0';
  if (copied < path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return static_cast<DWORD>(copied);
}

DWORD GetCurrentProcessId() {
  ProcessHost* h = host();
  return h ? h->processId() : 0;
}

namespace {

// The Win32 answer for how a read through the host ended.
BOOL answerRead(FileRead result, std::vector<std::uint8_t>& read, std::vector<std::uint8_t>& bytes) {
  switch (result) {
    case FileRead::Done: bytes = std::move(read); return TRUE;
    case FileRead::CannotOpen: SetLastError(ERROR_OPEN_FAILED); return FALSE;
    case FileRead::TooLarge: SetLastError(ERROR_FILE_TOO_LARGE); return FALSE;
    case FileRead::ReadFailed: SetLastError(ERROR_READ_FAULT); return FALSE;
  }
  // Reached only by a value that is none of the enumerators, and answered as a failed read.
  SetLastError(ERROR_READ_FAULT);
  return FALSE;
}

}  // namespace

BOOL ReadWholeFile(const std::string& fileName, DWORD maxBytes, std::vector<std::uint8_t>& bytes) {
  ProcessHost* h = host();
  if (!h) {
    SetLastError(ERROR_OPEN_FAILED);
    return FALSE;
  }
  std::vector<std::uint8_t> read;
  // The buffer is passed by reference, so answerRead sees what readFile put there, whichever order
  // the arguments are evaluated in.
  return answerRead(h->readFile(fileName, maxBytes, read), read, bytes);
}

BOOL ReadProgramFile(const std::string& fileName, DWORD maxBytes, std::vector<std::uint8_t>& bytes) {
  ProcessHost* h = host();
  if (!h) {
    SetLastError(ERROR_OPEN_FAILED);
    return FALSE;
  }
  std::vector<std::uint8_t> read;
  return answerRead(h->readProgramFile(fileName, maxBytes, read), read, bytes);
}

}  // namespace lumbra
