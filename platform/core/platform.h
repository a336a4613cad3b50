// The providers in force. A backend (linux or sim) installs itself here
// before any component runs; the core and the components reach the outside
// world only through these.
#pragma once

#include <memory>

#include "platform/core/providers.h"

namespace lumbra {

struct Platform {
  EventHost* events = nullptr;
  DisplayHost* display = nullptr;
  RegistryStore* userRegistry = nullptr;     // HKEY_CURRENT_USER
  RegistryStore* machineRegistry = nullptr;  // HKEY_LOCAL_MACHINE (read-only view)
  RegistryStore* classesRegistry = nullptr;  // HKEY_CLASSES_ROOT (read-only view)
  SystemFacts* system = nullptr;
  NotificationArea* tray = nullptr;
  PortIo* ports = nullptr;               // I/O ports (the PC speaker)
  DialupSource* dialup = nullptr;        // the dial-up program and its link
  NetworkLinks* links = nullptr;         // which link the dial-up service watches
  KernelTables* kernelTables = nullptr;  // what the free-resources probe reads
  ProcessHost* process = nullptr;        // this process: its program file, id and file reads
  Launcher* launcher = nullptr;          // the desktop's opener of documents and addresses
  InstanceBus* instances = nullptr;      // named markers and posts between copies of the program
  PowerHost* power = nullptr;            // the shutdown privilege and ending the system
  ShellWindows* shell = nullptr;         // the desktop's panel and desktop window (other programs')
  HelpViewer* help = nullptr;            // the program's help document
};

// The current platform. Aborts with a clear message if none is installed.
Platform& CurrentPlatform();
bool HasPlatform();

// A backend owns its providers and installs them for its lifetime. Installing
// resets the core's state (windows, queue, timers, handles) so every backend
// starts from a clean machine.
class Backend {
 public:
  Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  virtual ~Backend();

 protected:
  void install(const Platform& p);
  // Derived backends call this first in their destructor, while their
  // providers still exist: the core's state goes down through them.
  void uninstall();

 private:
  bool installed_ = false;
};

// Called by install and uninstall: every core module resets its globals.
void ResetCoreState();

}  // namespace lumbra
