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
//
// The search for pppd runs every second, so what a process runs is not read
// afresh each time. A process is looked at when its pid appears, on every
// scan while it is young (a fork is seen before its exec), and after that
// about once a minute. Between looks it keeps its verdict, for as long as
// its /proc entry is the same one (the inode listed with it); under another
// entry it is the same process only if it started at the same time
// (/proc/<pid>/stat field 22), else the pid was used again and the new
// process is looked at. A process that runs pppd is looked at on every scan.
//
// Listing /proc costs the kernel about a microsecond a process, so it is not
// listed whole every second either. The kernel's newest pid (the fifth field
// of /proc/loadavg) tells which pids were handed out since the scan before
// the last one (a fork under way has its pid before its entry), and only
// those are listed: the process directory's position of a pid is the pid
// plus a fixed offset, learned (and checked) from a whole listing.
// The whole directory is listed on the first scan, every kListAllEvery, when
// the pids wrapped round, and wherever the offset cannot be trusted (a
// fixture tree); until then a process that has ended may still be listed,
// unless it ran pppd.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/dialup.h"
#include "platform/linux/dialup_handles.h"
#include "platform/linux/kept_file.h"

namespace lumbra::linuxp {

class PppDialup : public DialupSource {
 public:
  // Time since boot, the clock a process's start time is given in.
  using BootClock = std::function<std::chrono::nanoseconds()>;
  static std::chrono::nanoseconds BootTime();

  // A process is young, and looked at on every scan, for this long after
  // its start.
  static constexpr std::chrono::seconds kYoungFor{10};
  // An older one is looked at again after this long, and up to kLookSpread
  // later depending on its pid, so that processes first seen together are
  // not all looked at again by one scan.
  static constexpr std::chrono::seconds kLookAgainAfter{60};
  static constexpr std::chrono::seconds kLookSpread{15};
  // How often the whole process directory is listed.
  static constexpr std::chrono::seconds kListAllEvery{30};

  PppDialup();
  PppDialup(std::string procRoot, std::string sysRoot, std::string runRoot, BootClock clock = BootTime);
  ~PppDialup() override;
  PppDialup(const PppDialup&) = delete;
  PppDialup& operator=(const PppDialup&) = delete;

  const char* programName() const override { return "pppd"; }
  std::optional<std::vector<DialupProcess>> processSnapshot() override;
  HANDLE openProcess(DWORD processId) override;
  void closeProcess(HANDLE process) override;
  HANDLE statusLink(DWORD processId) override;
  bool linkExists(HANDLE link) override;
  bool readStatus(HANDLE process, HANDLE link, BYTE* record) override;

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

  // A process as the scans know it.
  struct Seen {
    DWORD pid = 0;
    unsigned long long inode = 0;             // of its /proc entry
    std::optional<std::uint64_t> startTicks;  // stat field 22, clock ticks after boot
    std::chrono::nanoseconds youngUntil{0};   // boot time it is young until
    std::string program;                      // empty: none (kernel thread, zombie)
    std::chrono::nanoseconds lookAgain{0};    // boot time of its next look
    // Another user's process, whose executable link is not ours to read:
    // its command line, kept open; one read of it names the program it
    // runs now, also after an exec.
    int commandLine = -1;
    bool ended = false;  // a look found it gone
  };
  struct Listed {
    DWORD pid;
    unsigned long long inode;
  };
  // Entries of the process directory, and the pids they cover: a pid in
  // [from, to] that is not listed has no process.
  struct Listing {
    std::vector<Listed> entries;
    DWORD from = 0;
    DWORD to = 0;
    bool whole = false;  // the whole directory, not only the newest pids
  };
  static constexpr DWORD kLastPid = 0xFFFFFFFF;

  std::optional<Listing> listProcesses(std::chrono::nanoseconds now);
  std::optional<Listing> listAll();
  std::optional<Listing> listFrom(DWORD from, DWORD to);
  std::optional<DWORD> newestPid();
  bool openProcessDirectory();
  void closeProcessDirectory();
  void followListing(const Listing& listing, std::chrono::nanoseconds now);
  Seen newcomer(const Listed& entry, bool whole, std::chrono::nanoseconds now) const;
  void lookAtThoseDue(std::chrono::nanoseconds now);
  void lookAt(Seen& process, std::chrono::nanoseconds now);
  std::optional<std::string> programOf(Seen& process);
  std::optional<std::uint64_t> startTicks(DWORD processId) const;
  void forget(Seen& process);

  std::string proc_, sys_, run_;
  BootClock clock_;
  long ticksPerSecond_;
  DialupHandles<Link> handles_;
  bool scanned_ = false;    // the last scan listed the processes
  std::vector<Seen> seen_;  // by pid
  std::size_t commandLinesKept_ = 0;
  // The process directory, kept open: the scan runs every second, and
  // seeking costs one system call where opening and closing cost three.
  int procFd_ = -1;
  bool seekable_ = false;  // procfs of our own pid namespace
  std::vector<char> entryBuffer_;
  // The directory position of pid 0, once a whole listing showed it.
  std::optional<off_t> pidOffset_;
  KeptFile loadavg_;
  // The kernel's newest pid at the last scan and at the one before it.
  std::optional<DWORD> newest_, newestBefore_;
  std::chrono::nanoseconds nextListAll_{0};
};

}  // namespace lumbra::linuxp
