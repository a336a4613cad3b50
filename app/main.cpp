// Entry point on the Linux desktop.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <vector>

#include "app/command_line.h"
#include "app/lumbra98.h"
#include "platform/core/vcl/halt.h"
#include "platform/linux/end_requests.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/session_bus.h"

namespace {

// The command line, read before any display is opened: --help, --version
// and a wrong option answer on a terminal without one.
lumbra::CommandLine readCommandLine(int argc, char** argv) {
  int coreArgc = argc;
  QCoreApplication core(coreArgc, argv);
  return lumbra::ParseCommandLine(QCoreApplication::arguments(), QCoreApplication::applicationFilePath(),
                                  !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
}

}  // namespace

int main(int argc, char** argv) {
  // Without a session bus, none is started for us: it would outlive the
  // display.
  lumbra::linuxp::KeepSessionBusFromAutolaunching();
  // Qt's own event dispatcher wakes more cheaply than the GLib one, which
  // matters to a program that wakes ten times a second; we need nothing of
  // GLib's main loop. A setting in the environment still wins.
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  // Pictures go to the X server through the socket, not shared memory: a
  // shared-memory picture must be waited for (a round trip, two threads
  // woken) before the window is painted again, and our repaints, a strip of
  // the traffic graph once a second, are small.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");

  const lumbra::CommandLine line = readCommandLine(argc, argv);
  switch (line.action) {
    case lumbra::CommandLine::Action::ShowHelp:
    case lumbra::CommandLine::Action::ShowVersion:
      std::fputs(line.text.toLocal8Bit().constData(), stdout);
      return 0;
    case lumbra::CommandLine::Action::UsageError:
      std::fputs(line.text.toLocal8Bit().constData(), stderr);
      return lumbra::kUsageErrorStatus;
    case lumbra::CommandLine::Action::Run:
      break;
  }

  // Qt gets the program name and its own options; QApplication keeps
  // pointers into these for its whole life.
  std::vector<QByteArray> qtArgs;
  for (const QString& a : line.qtArguments) qtArgs.push_back(a.toLocal8Bit());
  std::vector<char*> qtArgv;
  for (QByteArray& a : qtArgs) qtArgv.push_back(a.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(qtArgs.size());
  const lumbra::linuxp::StatusThroughTeardown endStatus;  // outlives the toolkit
  QApplication qt(qtArgc, qtArgv.data());
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName("lumbra");
  int code = 0;
  {
    lumbra::linuxp::LinuxBackend backend;
    // A later copy halts while its main window is being read.
    code = lumbra::RunProgram(lumbra::LumbraMain);
    backend.programEndedWith(code);
  }
  return code;
}
