// What a process runs, and whether that is pppd, the dial-up networking
// program on Linux: /proc/<pid>/exe (readlink), or the first word of
// /proc/<pid>/cmdline when exe can't be read (pppd usually runs as root,
// whose exe links other users can't follow).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

namespace lumbra::linuxp {

// Whether a program, as programOf names it, is pppd.
bool RunsPppd(const std::string& program);

// The arguments of a process's command line, the program first; empty when
// it can't be read.
std::vector<std::string> CommandLine(const std::string& procRoot, DWORD processId);

class ProcessPrograms {
 public:
  explicit ProcessPrograms(std::string procRoot);

  // What the process runs now: empty when nothing (a kernel thread, a
  // zombie), nullopt when the process has ended. Another user's process,
  // whose executable link is not ours to read, gets its command line kept
  // open in `commandLine` (-1: none): one read of it names the program it
  // runs now, also after an exec. With `procDir`, a descriptor of the
  // process directory, names are looked up from it: a path walk of two
  // components rather than four, on every look.
  std::optional<std::string> programOf(DWORD processId, int& commandLine, int procDir = -1);
  // Lets a kept command line go.
  void forget(int& commandLine);

 private:
  std::string proc_;
  std::size_t commandLinesKept_ = 0;
};

}  // namespace lumbra::linuxp
