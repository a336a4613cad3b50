// The program's panel hider in a process of its own, for the tests of what
// it notes and puts back across a kill. Its command line goes to Qt (so
// -display works as in the program); the X11 platform is always used. Once
// the provider is made (and has put back what a killed one left off) it
// prints "ready", then reads commands from stdin, one a line:
//
//   hide  -> true | false
//
// At the end of its input it ends, putting back what it took off.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/linux/x11_shell_windows.h"

namespace {

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// A round trip: what the provider asked of the server is done before the
// test looks.
void syncWithServer() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (c) std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  const auto shell = lumbra::linuxp::X11ShellWindows::ForApplication();
  syncWithServer();
  say("ready");
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line != "hide") continue;
    const bool hidden = shell->setShown(lumbra::ShellRole::Panel, false);
    syncWithServer();
    say(hidden ? "true" : "false");
  }
  return 0;
}
