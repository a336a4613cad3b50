// The real machine: Qt on X11 for windows, input and the event loop; the
// per-user registry file; the read-only machine and classes views; /proc and
// /sys; the notification area through Qt's tray icon; xdg-open as the
// desktop's opener. A QApplication must exist first.
#pragma once

#include <memory>

#include "platform/core/platform.h"

class QSocketNotifier;

namespace lumbra::linuxp {

class QtEventHost;
class QtDisplay;
class FileRegistryStore;
class MachineView;
class ClassesView;
class XdgLauncher;
class ProcSystemFacts;
class QtNotificationArea;
class LinuxPorts;
class ProcKernelTables;
class LinkSwitch;
class InotifyNotices;
class LinuxProcess;
class EndRequests;
class X11ShellWindows;
class HelpDocument;
class InstanceMarkers;
class LogindPower;

class LinuxBackend : public Backend {
 public:
  LinuxBackend();
  ~LinuxBackend() override;

  // The program's loop has ended with `status`, which the process ends
  // with even when the display is lost during the teardown.
  void programEndedWith(int status);

 private:
  std::unique_ptr<QtEventHost> events_;
  std::unique_ptr<QtDisplay> display_;
  std::unique_ptr<FileRegistryStore> user_;
  std::unique_ptr<MachineView> machine_;
  std::unique_ptr<ClassesView> classes_;
  std::unique_ptr<ProcSystemFacts> facts_;
  std::unique_ptr<QtNotificationArea> tray_;
  std::unique_ptr<LinuxPorts> ports_;
  std::unique_ptr<ProcKernelTables> kernel_;
  std::unique_ptr<LinkSwitch> dialup_;
  std::unique_ptr<InotifyNotices> files_;
  std::unique_ptr<QSocketNotifier> filesReady_;
  std::unique_ptr<LinuxProcess> process_;  // reads through files_: goes first
  std::unique_ptr<XdgLauncher> launcher_;
  std::unique_ptr<EndRequests> endRequests_;
  std::unique_ptr<X11ShellWindows> shell_;
  std::unique_ptr<HelpDocument> help_;
  std::unique_ptr<InstanceMarkers> instances_;
  std::unique_ptr<LogindPower> power_;
};

}  // namespace lumbra::linuxp
