// The process the program runs as: its program file, its id, and the files
// it reads. The core's process and file operations (own_process.h) answer
// through this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

namespace lumbra {

// How a whole-file read ended.
enum class FileRead {
  Done,
  CannotOpen,  // missing, not a regular file, or not ours to read
  TooLarge,    // larger than the reader's limit; nothing was read
  ReadFailed,  // opened, but reading it failed
};

class ProcessHost {
 public:
  virtual ~ProcessHost() = default;
  // The full path of the running program file; empty when it can't be told.
  virtual std::string programPath() = 0;
  virtual DWORD processId() = 0;
  // Reads the whole file `path` names into `bytes` (a bare or relative name
  // from the current directory). A file that shrinks meanwhile gives what
  // is there.
  virtual FileRead readFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) = 0;
};

}  // namespace lumbra
