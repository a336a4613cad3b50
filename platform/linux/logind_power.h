// Ending the system on Linux: systemd-logind is asked over the system bus
// to power off, restart or end this session; the right to do so is
// CAP_SYS_BOOT in the effective set, raised only where it was granted.
// Nothing here ends the system itself (no reboot system call, no shutdown
// command): logind decides, by its own policy, whether the caller may.
#pragma once

#include <chrono>

#include "platform/core/power.h"

namespace lumbra::linuxp {

class LogindPower : public PowerHost {
 public:
  // The longest any one call to logind may take.
  static constexpr std::chrono::milliseconds kCallTimeout{3000};

  bool tokenAvailable() override;
  PrivilegeChange setShutdownPrivilege(bool enable) override;
  // PowerOff and Reboot ask logind with interactive=false (no password
  // prompt); LogOff ends this process's session. logind has nothing that
  // matches `force` beyond not asking: programs that hold an inhibitor
  // still delay or block the end as logind's policy says.
  bool requestEnd(SystemEnd how, bool force) override;
};

}  // namespace lumbra::linuxp
