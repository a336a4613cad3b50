/*
 * Builds the Linux parts, gathers plain pointers to them in one Platform and installs it, while
 * the backend's members keep ownership. Parts that need another part are made after it: the tray
 * takes the display, the process takes the file notices, the help takes the launcher. The
 * destructor takes the Platform out again before the members are destroyed.
 */
#include "platform/linux/linux_backend.h"

#include <QSocketNotifier>
#include <cstdlib>

#include "platform/linux/classes_view.h"
#include "platform/linux/end_requests.h"
#include "platform/linux/help_document.h"
#include "platform/linux/inotify_notices.h"
#include "platform/linux/instance_markers.h"
#include "platform/linux/link_switch.h"
#include "platform/linux/linux_ports.h"
#include "platform/linux/linux_process.h"
#include "platform/linux/logind_power.h"
#include "platform/linux/machine_view.h"
#include "platform/linux/proc_kernel_tables.h"
#include "platform/linux/proc_system_facts.h"
#include "platform/linux/qt_display.h"
#include "platform/linux/qt_event_host.h"
#include "platform/linux/qt_notification_area.h"
#include "platform/linux/registry_file_store.h"
#include "platform/linux/settings_files.h"
#include "platform/linux/x11_shell_windows.h"
#include "platform/linux/xdg_launcher.h"

namespace lumbra::linuxp {

LinuxBackend::LinuxBackend()
    : events_(std::make_unique<QtEventHost>()),
      display_(std::make_unique<QtDisplay>()),
      user_(std::make_unique<FileRegistryStore>()),
      machine_(std::make_unique<MachineView>()),
      classes_(std::make_unique<ClassesView>()),
      facts_(std::make_unique<ProcSystemFacts>()),
      tray_(std::make_unique<QtNotificationArea>(display_.get())),
      ports_(std::make_unique<LinuxPorts>()),
      kernel_(std::make_unique<ProcKernelTables>()),
      dialup_(std::make_unique<LinkSwitch>()),
      files_(std::make_unique<InotifyNotices>()),
      launcher_(std::make_unique<XdgLauncher>()),
      instances_(std::make_unique<InstanceMarkers>()),
      power_(std::make_unique<LogindPower>()) {
  display_->paintAfterPumpsOf(events_.get());
  Platform p;
  p.events = events_.get();
  p.display = display_.get();
  p.userRegistry = user_.get();
  p.machineRegistry = machine_.get();
  p.classesRegistry = classes_.get();
  p.system = facts_.get();
  p.tray = tray_.get();
  p.ports = ports_.get();
  p.kernelTables = kernel_.get();
  p.dialup = dialup_.get();
  // The same object fills both slots, so a link chosen through `links` changes what `dialup`
  // reads.
  p.links = dialup_.get();
  p.launcher = launcher_.get();
  p.instances = instances_.get();
  p.power = power_.get();
  // Without inotify (or its limits reached) every read looks at the file.
  InotifyNotices* notices = nullptr;
  // The notifier lets Qt's event loop call serve() once the descriptor is readable; the lambda's
  // plain pointer holds because the notifier goes before files_.
  if (files_->fd() >= 0) {
    filesReady_ = std::make_unique<QSocketNotifier>(files_->fd(), QSocketNotifier::Read);
    QObject::connect(filesReady_.get(), &QSocketNotifier::activated, [files = files_.get()] { files->serve(); });
    notices = files_.get();
  }
  process_ = std::make_unique<LinuxProcess>(notices);
  p.process = process_.get();
  // Made at start: it also shows again what a killed copy had hidden.
  shell_ = X11ShellWindows::ForApplication();
  p.shell = shell_.get();
  const std::string program = process_->programPath();
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  // An unset XDG_DATA_DIRS is passed as nullopt, which keeps it apart from one set to an empty
  // text.
  help_ = std::make_unique<HelpDocument>(*launcher_, program.empty() ? std::string() : DirName(program),
                                         dataDirs ? std::optional<std::string>(dataDirs) : std::nullopt);
  p.help = help_.get();
  // Installed only once the slots above are filled; endRequests_ follows, and the destructor
  // undoes the two in reverse.
  install(p);
  endRequests_ = std::make_unique<EndRequests>(display_.get());
}

// Valid only between construction and teardown, as the destructor drops endRequests_ first.
void LinuxBackend::programEndedWith(int status) { endRequests_->programEndedWith(status); }

LinuxBackend::~LinuxBackend() {
  endRequests_.reset();
  // The parts still exist here, since members are destroyed only after this body ends.
  uninstall();
  filesReady_.reset();  // before the descriptor it watches is closed
}

}  // namespace lumbra::linuxp
