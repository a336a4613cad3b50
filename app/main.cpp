// Entry point on the Linux desktop. The program takes no arguments.
#include <QApplication>

#include "app/lumbra98.h"
#include "platform/core/vcl/halt.h"
#include "platform/linux/linux_backend.h"

int main(int /*argc*/, char** argv) {
  // Qt's own event dispatcher wakes more cheaply than the GLib one, which
  // matters to a program that wakes ten times a second; we need nothing of
  // GLib's main loop. A setting in the environment still wins.
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  // Pictures go to the X server through the socket, not shared memory: a
  // shared-memory picture must be waited for (a round trip, two threads
  // woken) before the window is painted again, and our repaints, a strip of
  // the traffic graph once a second, are small.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  // Qt is given no command line: the program has none.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication qt(qtArgc, qtArgv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName("lumbra");
  int code = 0;
  {
    lumbra::linuxp::LinuxBackend backend;
    // A later copy halts while its main window is being read.
    code = lumbra::RunProgram(lumbra::LumbraMain);
  }
  return code;
}
