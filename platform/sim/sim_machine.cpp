/*
 * Drives virtual time from timer to timer and installs the simulated services as the platform for
 * as long as the machine lives. The loops serve messages first, then jump the clock to the next
 * due timer, and never set it back.
 */
#include "platform/sim/sim_machine.h"

#include "platform/core/user/windows.h"

namespace lumbra::sim {

void SimClock::run() {
  stopped = false;
  // The limit counts from this call: entered at 1,000,000 with the default 3,600,000, the loop
  // gives up when the next timer is due after 4,600,000.
  std::uint64_t limit = now + runLimitMs;
  while (!stopped) {
    PumpMessages();
    if (stopped) break;
    // Serving a message may post others; they get their turn before time moves.
    if (HasPostedMessages()) continue;
    auto due = NextTimerDue();
    if (!due || *due > limit) break;
    if (*due > now) now = *due;
  }
}

void SimClock::waitEvents(std::uint64_t untilMs) {
  if (HasPostedMessages()) return;
  std::uint64_t target = untilMs;
  if (auto due = NextTimerDue(); due && *due < target) target = *due;
  if (target > now) now = target;
}

SimMachine::SimMachine() {
  Platform p;
  p.events = &clock;
  p.display = &display;
  p.userRegistry = &user;
  p.machineRegistry = &machine;
  p.classesRegistry = &classes;
  p.system = &facts;
  p.tray = &tray;
  p.ports = &ports;
  p.kernelTables = &kernel;
  p.dialup = &dialup;
  p.links = &dialup;
  p.process = &process;
  p.launcher = &launcher;
  p.instances = &instances;
  p.power = &power;
  p.shell = &shell;
  p.help = &help;
  install(p);
}

SimMachine::~SimMachine() { uninstall(); }

void SimMachine::Serve() { PumpMessages(); }

void SimMachine::Advance(std::uint64_t ms) {
  std::uint64_t target = clock.now + ms;
  PumpMessages();
  while (true) {
    auto due = NextTimerDue();
    if (!due || *due > target) break;
    if (*due > clock.now) clock.now = *due;
    PumpMessages();
  }
  // A nested advance (inside a message box) may have gone further already.
  if (clock.now < target) clock.now = target;
  PumpMessages();
}

}  // namespace lumbra::sim
