// Ending the system: the shutdown privilege of this process and the request
// to power off, restart or log off. The core's token operations and
// ExitWindowsEx answer through this.
#pragma once

namespace lumbra {

enum class SystemEnd { PowerOff, Reboot, LogOff };

// How a change of the right to end the system went.
enum class PrivilegeChange {
  Done,        // in force, or out of force, as asked
  NotGranted,  // the right was never granted to this process: nothing changed
  Failed,      // the privileges could not be changed
};

class PowerHost {
 public:
  virtual ~PowerHost() = default;
  // Whether this process's privileges can be read and changed at all (the
  // process token opens).
  virtual bool tokenAvailable() = 0;
  // Puts the right to end the system into the privileges in force, or takes
  // it out.
  virtual PrivilegeChange setShutdownPrivilege(bool enable) = 0;
  // Asks the system to end; `force` ends other programs without asking them.
  // True when the request was accepted; returns without waiting for the end.
  virtual bool requestEnd(SystemEnd how, bool force) = 0;
};

}  // namespace lumbra
