/*
 * Lets callers walk a list of processes and read a status record from one of them, with the
 * dial-up service supplying both. A snapshot copies the list once into a table under its own
 * handle, and the walk then moves a position stored with it. Process handles are not recorded
 * here, so closing tells the two kinds apart by looking in the snapshot table.
 */
#include "platform/core/kernel/toolhelp.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/core/dialup.h"
#include "platform/core/handle_counter.h"
#include "platform/core/platform.h"
#include "platform/core/reset.h"

namespace lumbra {

namespace {

// Snapshot handles are the core's own; process handles are the dial-up
// service's, passed through unchanged.
constexpr HANDLE kFirstSnapshot = 0x7F000010u;

// next is the index of the entry to hand out next; it is shared by everyone who walks the same
// handle.
struct Snapshot {
  std::vector<DialupProcess> processes;
  std::size_t next = 0;
};

struct Snapshots {
  std::map<HANDLE, Snapshot> open;
  HandleCounter handles{kFirstSnapshot};
};

Snapshots& snapshotTable() {
  static Snapshots s;
  return s;
}

DialupSource* dialup() { return HasPlatform() ? CurrentPlatform().dialup : nullptr; }

BOOL fill(HANDLE snapshot, PROCESSENTRY32* entry, bool first) {
  auto it = snapshotTable().open.find(snapshot);
  // An entry larger than the record is accepted, a smaller one is refused before anything is
  // written to it.
  if (it == snapshotTable().open.end() || !entry || entry->dwSize < sizeof(PROCESSENTRY32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Snapshot& s = it->second;
  // First rewinds the walk, so one snapshot can be gone through repeatedly.
  if (first) s.next = 0;
  if (s.next >= s.processes.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  const DialupProcess& p = s.processes[s.next++];
  entry->th32ProcessID = p.processId;
  // A path of 300 characters is cut to 259, leaving the last byte for the terminator.
  const std::size_t n = std::min(p.exeFile.size(), MAX_PATH - 1);
  std::copy_n(p.exeFile.data(), n, entry->szExeFile);
  entry->szExeFile[n] = '\0';
  return TRUE;
}

}  // namespace

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD /*processId*/) {
  auto* d = dialup();
  // Only process snapshots are offered, so flags without that bit fail even when the service is
  // there.
  if (!(flags & TH32CS_SNAPPROCESS) || !d) return INVALID_HANDLE_VALUE;
  auto processes = d->processSnapshot();
  if (!processes) return INVALID_HANDLE_VALUE;
  HANDLE h = snapshotTable().handles.Take();
  snapshotTable().open.emplace(h, Snapshot{std::move(*processes), 0});
  return h;
}

BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry) { return fill(snapshot, entry, true); }
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry) { return fill(snapshot, entry, false); }

HANDLE OpenProcess(DWORD access, BOOL /*inheritHandle*/, DWORD processId) {
  auto* d = dialup();
  if (!d || !(access & PROCESS_VM_READ)) return 0;
  return d->openProcess(processId);
}

BOOL ReadProcessMemory(HANDLE process, DWORD address, void* buffer, std::size_t size, std::size_t* bytesRead) {
  // The count is cleared before any check, so each failure below reports 0 bytes.
  if (bytesRead) *bytesRead = 0;
  auto* d = dialup();
  // The only memory there is to read is a status record.
  if (!d || !buffer || size != kDialupRecordSize) return FALSE;
  // The address is handed to the service as the handle of a status record, and the read is whole
  // or fails: no partial count is reported.
  if (!d->readStatus(process, static_cast<HANDLE>(address), static_cast<BYTE*>(buffer))) return FALSE;
  if (bytesRead) *bytesRead = size;
  return TRUE;
}

bool CloseToolhelpHandle(HANDLE h) {
  // The snapshot table is tried first; a nonzero handle that isn't in it is passed to the dial-up
  // service as a process handle.
  if (snapshotTable().open.erase(h)) return true;
  if (h == 0) return false;
  if (auto* d = dialup()) d->closeProcess(h);
  return true;
}

// Drops the open snapshots together with the handle counter; process handles are not closed by
// this.
void ResetToolhelpState() { snapshotTable() = Snapshots{}; }

std::size_t ToolhelpHandleCount() { return snapshotTable().open.size(); }

}  // namespace lumbra
