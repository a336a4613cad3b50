// The dial-up service behind the process and status-dialog operations
// (toolhelp.h, dialup_status.h): the running processes, the status link a
// process runs (the connection status dialog on Windows, the ppp interface
// on Linux) and the 36-byte status record behind it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/kernel/dialup_status.h"
#include "platform/core/wintypes.h"

namespace lumbra {

// One entry of a process snapshot.
struct DialupProcess {
  DWORD processId = 0;
  std::string exeFile;  // the executable's path, as the system reports it
};

class DialupSource {
 public:
  virtual ~DialupSource() = default;
  // The program's name as it appears, lowered, in its process's path.
  virtual const char* programName() const = 0;
  // The running processes in the system's order; nullopt when no snapshot
  // can be taken.
  virtual std::optional<std::vector<DialupProcess>> processSnapshot() = 0;
  // A handle through which the process's status can be read; 0 on failure.
  virtual HANDLE openProcess(DWORD processId) = 0;
  virtual void closeProcess(HANDLE process) = 0;
  // The status link the process runs; 0 when it runs none.
  virtual HANDLE statusLink(DWORD processId) = 0;
  // Whether the status link still exists.
  virtual bool linkExists(HANDLE link) = 0;
  // Fills kDialupRecordSize bytes of `record` with the link's status, read
  // through the process handle; false (record untouched) when it can't.
  virtual bool readStatus(HANDLE process, HANDLE link, BYTE* record) = 0;
};

}  // namespace lumbra
