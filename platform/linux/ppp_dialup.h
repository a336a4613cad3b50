// The dial-up networking program on Linux is pppd, and the status it shows
// is the ppp interface it runs:
//   processes   /proc/<pid>/exe (readlink), or the first word of
//               /proc/<pid>/cmdline when exe can't be read (pppd usually
//               runs as root, whose exe links other users can't follow);
//   the link    /run/ppp*.pid files: pppd writes its pid on the first line
//               and, in the per-link file, the interface on the second;
//               without a second line the file's name is the interface
//               (ppp0.pid -> ppp0). With no pid file naming the process, the
//               link is the only ppp* interface in /sys/class/net, taken
//               only while exactly one pppd runs; any other case is no link.
//               A link is one interface of one pppd: it is gone when the
//               interface or the process is, or when the interface was
//               made again (another ifindex);
//   counters    /sys/class/net/<if>/statistics/{rx_bytes,tx_bytes}; they are
//               64-bit, the record keeps the low 32 bits and so wraps as the
//               32-bit counters of the original record did;
//   line speed  the baud rate of the serial line pppd holds open (a
//               /proc/<pid>/fd link to /dev/tty*), read with tcgetattr on a
//               descriptor of our own opened without becoming its
//               controlling terminal and without blocking; the line is never
//               changed. Else a standard rate given as a bare number on
//               pppd's command line ("pppd /dev/ttyS0 115200 ..."); else 0.
// Every file is parsed defensively: a garbled file makes its read fail.
// Kernel threads (an exe link that leads nowhere) are remembered by their
// /proc entry and looked at again only every sixtieth scan: they are most of
// the processes of a quiet machine and never become a program.
#pragma once

#include <dirent.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/dialup.h"

namespace lumbra::linuxp {

class PppDialup : public DialupSource {
 public:
  PppDialup();
  PppDialup(std::string procRoot, std::string sysRoot, std::string runRoot);
  ~PppDialup() override;
  PppDialup(const PppDialup&) = delete;
  PppDialup& operator=(const PppDialup&) = delete;

  const char* ProgramName() const override { return "pppd"; }
  std::optional<std::vector<DialupProcess>> ProcessSnapshot() override;
  HANDLE OpenProcess(DWORD processId) override;
  void CloseProcess(HANDLE process) override;
  HANDLE StatusLink(DWORD processId) override;
  bool LinkExists(HANDLE link) override;
  bool ReadStatus(HANDLE process, HANDLE link, BYTE* record) override;

  // The speed named on a pppd command line (arguments after the program):
  // a standard serial rate given as a bare number that isn't the value of
  // an option. 0 when there is none.
  static DWORD SpeedFromArguments(const std::vector<std::string>& args);

 private:
  struct Link {
    DWORD processId = 0;
    std::string interface;
    std::optional<long long> ifindex;
    std::optional<DWORD> speed;  // found at the first read
  };

  std::string interfaceDir(const std::string& name) const;
  bool processRunning(DWORD processId) const;
  std::optional<long long> ifindexOf(const std::string& name) const;
  bool linkAlive(const Link& link) const;
  std::string interfaceOf(DWORD processId);
  DWORD lineSpeed(DWORD processId) const;
  std::vector<std::string> commandLine(DWORD processId) const;
  HANDLE newHandle();

  std::string proc_, sys_, run_;
  std::map<HANDLE, Link> links_;
  std::map<HANDLE, DWORD> processes_;
  std::optional<std::vector<DialupProcess>> lastSnapshot_;
  // Kernel threads seen by earlier scans, by pid: the inode their /proc
  // entry had (a new process under the same pid gets a new one) and how
  // many more scans may pass them by before they are looked at again.
  struct KernelThread {
    unsigned long long inode = 0;
    int scansLeft = 0;
  };
  std::map<DWORD, KernelThread> kernelThreads_;
  // Processes whose executable link is not ours to read (another user's,
  // when we are not root): their command line stays open, and one read of
  // it names the program they run now, also after an exec. The link is
  // tried again about once a minute.
  struct KeptCommandLine {
    unsigned long long inode = 0;
    int fd = -1;
    int scansLeft = 0;
  };
  std::map<DWORD, KeptCommandLine> commandLines_;
  // The process directory, kept open: the scan runs every second, and
  // rewinding costs one system call where opening and closing cost three.
  DIR* procDir_ = nullptr;
  HANDLE next_ = 0x30010;
};

}  // namespace lumbra::linuxp
