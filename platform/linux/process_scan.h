// The running processes, scanned from /proc for the pppd search.
//
// The search for pppd runs every second, so what a process runs is not read
// afresh each time. A process is looked at when its pid appears, again while
// it is young (a fork is seen before its exec) when 1, 2, 4 and 8 seconds
// old, and after that about once a minute. Between looks it keeps its verdict, for as long as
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
#include "platform/linux/kept_file.h"
#include "platform/linux/process_program.h"

namespace lumbra::linuxp {

class ProcessScan {
 public:
  // Time since boot, the clock a process's start time is given in.
  using BootClock = std::function<std::chrono::nanoseconds()>;
  static std::chrono::nanoseconds BootTime();

  // A process is young for this long after its start, and looked at again
  // when kFirstYoungStep old, then each time it is twice as old (1, 2, 4,
  // 8 s): an exec mostly follows its fork at once, and a burst of new
  // processes (a parallel build) then costs a few looks each rather than
  // ten. Its start is when it was first listed among the newest pids, or
  // its start time when a whole listing found it.
  static constexpr std::chrono::seconds kYoungFor{10};
  static constexpr std::chrono::seconds kFirstYoungStep{1};
  // Scans run once a second on a timer that may be served a little early or
  // late; a look due within this much of a scan is taken by it.
  static constexpr std::chrono::milliseconds kLookSlack{500};
  // An older one is looked at again after this long, and up to kLookSpread
  // later depending on its pid, so that processes first seen together are
  // not all looked at again by one scan.
  static constexpr std::chrono::seconds kLookAgainAfter{60};
  static constexpr std::chrono::seconds kLookSpread{15};
  // How often the whole process directory is listed.
  static constexpr std::chrono::seconds kListAllEvery{30};

  // A process as the scans know it.
  struct Seen {
    DWORD pid = 0;
    unsigned long long inode = 0;             // of its /proc entry
    std::optional<std::uint64_t> startTicks;  // stat field 22, clock ticks after boot
    std::chrono::nanoseconds youngUntil{0};   // boot time it is young until
    std::string program;                      // empty: none (kernel thread, zombie)
    std::chrono::nanoseconds lookAgain{0};    // boot time of its next look
    bool runsPppd = false;                    // `program` is pppd, as RunsPppd tells
    int commandLine = -1;                     // kept open by ProcessPrograms
    bool ended = false;                       // a look found it gone
  };

  ProcessScan(std::string procRoot, BootClock clock);
  ~ProcessScan();
  ProcessScan(const ProcessScan&) = delete;
  ProcessScan& operator=(const ProcessScan&) = delete;

  // The processes and what they run, by pid; nullopt when /proc can't be
  // listed.
  std::optional<std::vector<DialupProcess>> snapshot();
  // Whether the last scan listed the processes, and what it found.
  bool scanned() const { return scanned_; }
  const std::vector<Seen>& processes() const { return seen_; }

 private:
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
  std::optional<std::uint64_t> startTicks(DWORD processId) const;
  void forget(Seen& process);

  std::string proc_;
  BootClock clock_;
  long ticksPerSecond_;
  ProcessPrograms programs_;
  bool scanned_ = false;    // the last scan listed the processes
  std::vector<Seen> seen_;  // by pid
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
