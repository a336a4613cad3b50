// The dial-up networking program on Linux is pppd, and the status it shows
// is the ppp interface it runs:
//   processes   the running ones as ProcessScan finds them, pppd known by
//               what it runs (process_program.h);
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
//               pppd's command line ("pppd /dev/ttyS0 115200 ..."); else 0
//               (ppp_line_speed.cpp).
// Every file is parsed defensively: a garbled file makes its read fail.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/dialup.h"
#include "platform/linux/dialup_handles.h"
#include "platform/linux/process_scan.h"

namespace lumbra::linuxp {

class PppDialup : public DialupSource {
 public:
  using BootClock = ProcessScan::BootClock;
  static std::chrono::nanoseconds BootTime() { return ProcessScan::BootTime(); }

  // How often the scans look at a process (ProcessScan).
  static constexpr std::chrono::seconds kYoungFor = ProcessScan::kYoungFor;
  static constexpr std::chrono::seconds kFirstYoungStep = ProcessScan::kFirstYoungStep;
  static constexpr std::chrono::seconds kLookAgainAfter = ProcessScan::kLookAgainAfter;
  static constexpr std::chrono::seconds kLookSpread = ProcessScan::kLookSpread;
  static constexpr std::chrono::seconds kListAllEvery = ProcessScan::kListAllEvery;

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

  std::string proc_, sys_, run_;
  ProcessScan scan_;
  DialupHandles<Link> handles_;
};

}  // namespace lumbra::linuxp
