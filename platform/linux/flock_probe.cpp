/*
 * Takes a file's device and inode from stat, spells them as the kernel's lock table does, and
 * scans that table for a held flock with the same spelling. The answer holds for the moment of
 * reading only, since a lock can come or go right after.
 */
#include "platform/linux/flock_probe.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace lumbra::linuxp {

namespace {

constexpr const char* kLocksTable = "/proc/locks";

// A line: "1: FLOCK  ADVISORY  WRITE 7902 fe:00:10952839 0 EOF"; a process
// waiting for a lock shows as "1: -> FLOCK ...", which holds nothing.
bool heldFlockOn(const std::string& line, const std::string& device) {
  std::istringstream in(line);
  std::string index, kind, mode, access, pid, file;
  if (!(in >> index >> kind >> mode >> access >> pid >> file)) return false;
  // In a waiting line the "->" lands in kind, so the comparison fails.
  return kind == "FLOCK" && file == device;
}

}  // namespace

FlockState FlockStateOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return FlockState::Free;
  // Major 254, minor 0 and inode 10952839 give "fe:00:10952839": hex, hex, decimal.
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream table(kLocksTable);
  if (!table) return FlockState::Unknown;
  for (std::string line; std::getline(table, line);)
    if (heldFlockOn(line, device)) return FlockState::Held;
  // getline stops at the end of the table and on a read error alike; bad() tells them apart.
  return table.bad() ? FlockState::Unknown : FlockState::Free;
}

}  // namespace lumbra::linuxp
