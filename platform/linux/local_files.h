// Whole small files read by name, again and again: the tray's picture files
// are read on every sampling tick.
//
// Each name keeps its descriptor. A read first looks the name up again
// (stat): only when it still leads to the same file with the same change
// time (a new file, a rename over it, a chmod or a write all change that)
// are the bytes read from the kept descriptor; otherwise the file is opened
// afresh. Same result as opening it each time, in two system calls instead
// of four. With the kernel's file notices, a watched name whose file has
// not changed since the last read gives the bytes it gave then, with no
// system call at all.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/process_host.h"

namespace lumbra::linuxp {

class InotifyNotices;

class LocalFiles {
 public:
  // Without notices (null) every read looks at the file.
  explicit LocalFiles(InotifyNotices* notices = nullptr);
  ~LocalFiles();
  LocalFiles(const LocalFiles&) = delete;
  LocalFiles& operator=(const LocalFiles&) = delete;

  // Reads the whole file `path` names (relative to the current directory).
  // Only regular files are read: a directory or a pipe can't be opened.
  FileRead read(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes);

 private:
  struct Kept {
    std::string path;
    dev_t dev;
    ino_t ino;
    struct timespec ctime;
    int fd;
    bool watched;                     // by the notices
    bool valid;                       // bytes and seen are from a good read
    std::uint64_t seen;               // the notices' count of changes then
    std::vector<std::uint8_t> bytes;  // what that read gave (watched only)
  };
  using KeptList = std::vector<Kept>;

  void drop(KeptList::iterator it);

  InotifyNotices* notices_;
  // Only the user-interface thread reads these files: no lock.
  KeptList kept_;  // most recently used last
};

}  // namespace lumbra::linuxp
