// A deterministic simulated machine: a virtual clock that drives the core's
// timers, a recording display, and simulated system services. Tests create
// one, run the real component code on it, and advance time explicitly.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/core/platform.h"
#include "platform/sim/sim_dialup.h"
#include "platform/sim/sim_display.h"
// -- sim providers of the other services (each owned by its unit) --
#include "platform/sim/sim_kernel_tables.h"
#include "platform/sim/sim_launcher.h"
#include "platform/sim/sim_notification_area.h"
#include "platform/sim/sim_ports.h"
#include "platform/sim/sim_process.h"
#include "platform/sim/sim_registry_store.h"
#include "platform/sim/sim_shell.h"
#include "platform/sim/sim_system_facts.h"

namespace lumbra::sim {

class SimClock : public EventHost {
 public:
  std::uint64_t nowMs() override { return now; }
  void wake() override { ++wakes; }
  void scheduleTimer(std::optional<std::uint64_t> dueMs) override { nextDue = dueMs; }
  void processEvents() override {}
  // Runs until stop(), advancing time from timer to timer; gives up after
  // `runLimitMs` of virtual time so a test can never hang.
  void run() override;
  void stop() override { stopped = true; }
  // Virtual time jumps to the earlier of untilMs and the next timer.
  void waitEvents(std::uint64_t untilMs) override;

  std::uint64_t now = 1'000'000;
  std::optional<std::uint64_t> nextDue;
  int wakes = 0;
  bool stopped = false;
  std::uint64_t runLimitMs = 3'600'000;
};

class SimMachine : public Backend {
 public:
  SimMachine();
  ~SimMachine() override;

  // Serves posted messages and fires every timer due up to now + ms, in
  // time order, leaving the clock at now + ms.
  void Advance(std::uint64_t ms);
  // Serves what is posted, without moving the clock.
  void Serve();
  std::uint64_t Now() const { return clock.now; }

  SimClock clock;
  SimDisplay display;
  SimRegistryStore user{false};
  SimRegistryStore machine{true};
  SimRegistryStore classes{true};  // file types and their open commands
  SimSystemFacts facts;
  SimNotificationArea tray;
  SimPorts ports;
  SimKernelTables kernel;
  SimDialup dialup;
  SimProcess process;
  SimLauncher launcher;
  SimInstanceBus instances;
  SimPower power;
  SimShellWindows shell;
  SimHelpViewer help;
};

}  // namespace lumbra::sim
