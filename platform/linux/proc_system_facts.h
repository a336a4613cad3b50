// System facts read from procfs and the password database:
//   memory      <proc>/meminfo (MemTotal, MemAvailable, SwapTotal, SwapFree)
//               and the process's address space: RLIMIT_AS when finite
//               (looked at once a second), else
//               the architecture's user-mode size, less the size of
//               <proc>/self/statm (VmSize)
//   version     <proc>/sys/kernel/osrelease (uname when unreadable):
//               platform VER_PLATFORM_LINUX, kernel major.minor, build = the
//               third number
//   user name   the login name of the effective uid
//   processor   the Win32 architecture number of the machine; on x86 the
//               type 386/486/586 from <proc>/cpuinfo's "cpu family"
// A file that is missing or garbled makes its query fail; numbers are
// parsed with overflow checks.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/system_facts.h"
#include "platform/linux/kept_file.h"

namespace lumbra::linuxp {

struct PasswdEntry {
  std::string name;
  std::string gecos;
};
// The password database's entry for `uid` (getpwuid_r).
std::optional<PasswdEntry> LookupPasswd(uid_t uid);

// "6.1.0-18-amd64" -> 6, 1, build 0; "5.10.197" -> 5, 10, 197. nullopt for
// a release that doesn't start with major.minor.
std::optional<VersionFacts> ParseKernelRelease(const std::string& release);

class ProcSystemFacts : public SystemFacts {
 public:
  struct Sources {
    std::string procRoot = "/proc";
    std::string machine;  // as uname reports it ("x86_64"); empty: ask uname
    // Stand-ins for the system calls; empty: the real ones.
    std::function<std::optional<std::string>()> unameRelease;
    std::function<std::optional<std::string>()> loginName;
  };

  ProcSystemFacts();
  explicit ProcSystemFacts(Sources sources);

  MemoryFacts memoryStatus() override;
  std::optional<VersionFacts> version() override;
  std::optional<std::string> loginUserName() override;
  ProcessorFacts processor() override;

  // The size of this process's user-mode address space.
  static std::uint64_t AddressSpaceTotal();

 private:
  Sources src_;
  KeptFile meminfo_;
  KeptFile statm_;
  // The processor, the login name and the kernel release don't change while
  // we run; asking for them on every refresh would cost a procfs walk, a
  // password-database (possibly network) lookup and a file read each time.
  std::optional<ProcessorFacts> processor_;
  std::optional<VersionFacts> version_;
  std::optional<std::uint64_t> VirtualUsed();
  std::optional<std::uint64_t> virtualUsed_;
  std::uint64_t addressSpace_ = 0;
  std::uint64_t virtualAtNs_ = 0;
  std::optional<std::string> login_;
};

}  // namespace lumbra::linuxp
