#include "platform/linux/end_requests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/core/platform.h"
#include "platform/core/user/display_bridge.h"
#include "platform/core/vcl/application.h"
#include "platform/linux/qt_display.h"
#include "platform/linux/qt_event_host.h"

namespace lumbra::linuxp {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Qt's own status for a display that goes away; before the main window
// exists there is nothing to save and the start simply failed.
constexpr int kDisplayLostAtStartStatus = 1;

// The self-pipe: the handler only writes a byte; the event loop does the rest.
int g_signalRead = -1;
int g_signalWrite = -1;
QtDisplay* g_display = nullptr;
// The program's status once it has ended, while the toolkit takes itself down.
std::optional<int> g_endedWith;

// Async-signal-safe: also called from a handler.
void setHandler(int signo, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(signo, &sa, nullptr);
}

extern "C" void onEndSignal(int signo) {
  const int saved = errno;
  const char byte = static_cast<char>(signo);
  [[maybe_unused]] ssize_t n = write(g_signalWrite, &byte, 1);
  // A second request ends the program at once, should the first hang.
  setHandler(signo, SIG_DFL);
  errno = saved;
}

// At a log-off the display, and the standard error with it, may go while
// the end is still under way; a write to either must then fail (EPIPE), not
// kill the program before it has saved. A handler rather than SIG_IGN: a
// program started from here gets the default back.
extern "C" void onBrokenPipe(int) {}

// What is left of the display once its connection broke: no call reaches
// X; the frame is the one last seen, so the saved place and size stay right.
class LostDisplay : public DisplayHost {
 public:
  LostDisplay(FrameExtents titled, FrameExtents bordered, POINT screen)
      : titled_(titled), bordered_(bordered), screen_(screen) {}
  void createWindow(HWND, HostWindowKind) override {}
  void destroyWindow(HWND) override {}
  void setCaption(HWND, const std::string&) override {}
  void setGeometry(HWND, int, int, int, int) override {}
  void setVisible(HWND, bool) override {}
  void setMinimized(HWND, bool) override {}
  void setStyle(HWND, DWORD, DWORD) override {}
  void setTopMost(HWND, bool) override {}
  void setOwner(HWND, HWND) override {}
  void setTaskbarEntry(HWND, bool) override {}
  void setIcon(HWND, HICON) override {}
  void setCursor(HWND, HCURSOR) override {}
  void invalidate(HWND, const RECT*) override {}
  void setForeground(HWND) override {}
  FrameExtents frameExtents(HWND, DWORD style) override {
    switch (DecorationsFor(style)) {
      case Decorations::Full: return titled_;
      case Decorations::BorderOnly: return bordered_;
      default: return FrameExtents{0, 0, 0, 0, 0};
    }
  }
  POINT cursorPos() override { return POINT{}; }
  POINT screenSize() override { return screen_; }
  int messageBox(HWND, const std::string& text, const std::string&, UINT) override {
    logError(text);
    return IDOK;
  }
  void logError(const std::string& text) override { std::fprintf(stderr, "lumbra: %s\n", text.c_str()); }
  UINT popupMenu(HWND, const std::vector<HostMenuItem>&, int, int) override { return 0; }

 private:
  FrameExtents titled_, bordered_;
  POINT screen_;
};

// Menus and message boxes run loops of their own; they go so that the
// program's own loop can end.
void closeModalWindows() {
  while (QWidget* popup = QApplication::activePopupWidget())
    if (!popup->close()) break;
  while (QWidget* modal = QApplication::activeModalWidget())
    if (!modal->close()) break;
}

// Started: it had its main window, whether or not it has ended since.
bool programStarted() {
  TApplication* app = ApplicationIfAny();
  return HasPlatform() && app && (app->MainForm() || app->Terminated() || SessionEnding());
}

bool programRunning() {
  TApplication* app = ApplicationIfAny();
  return HasPlatform() && app && app->MainForm() && !app->Terminated() && !SessionEnding();
}

}  // namespace

EndRequests::EndRequests(QtDisplay* display) {
  g_display = display;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_signalRead = fds[0];
    g_signalWrite = fds[1];
    signalsReady_ = std::make_unique<QSocketNotifier>(g_signalRead, QSocketNotifier::Read);
    QObject::connect(signalsReady_.get(), &QSocketNotifier::activated, [this] { serveSignals(); });
    for (int signo : kEndSignals) setHandler(signo, onEndSignal);
  } else {
    std::perror("lumbra: no pipe for end signals; they end the program without saving");
  }
  // Kept for the rest of the process: the toolkit still writes to the
  // display after the backend has gone.
  setHandler(SIGPIPE, onBrokenPipe);
  // A log-off the session manager may still cancel: the windows are asked,
  // as Windows asks them; the end itself comes as a signal or as the loop
  // being ended.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QObject::connect(app, &QGuiApplication::commitDataRequest, [](QSessionManager&) { HostQueryEndSession(); });
  // A window destroyed under the program leaves it unreachable: it ends as
  // with the session, its settings saved.
  display->onWindowDestroyedByOthers = [this] {
    if (!programRunning()) return;
    g_display->logError("a window was destroyed by another program; saving settings before the end");
    endAsRequested();
  };
  // Qt calls exit() when the display connection breaks.
  static const bool registered = std::atexit(endAfterDisplayLost) == 0;
  (void)registered;
}

EndRequests::~EndRequests() {
  for (int signo : kEndSignals) setHandler(signo, SIG_DFL);
  signalsReady_.reset();
  if (g_signalRead >= 0) close(g_signalRead);
  if (g_signalWrite >= 0) close(g_signalWrite);
  g_signalRead = g_signalWrite = -1;
  if (g_display) g_display->onWindowDestroyedByOthers = nullptr;
  g_display = nullptr;
}

void EndRequests::serveSignals() {
  char bytes[16];
  while (read(g_signalRead, bytes, sizeof bytes) > 0) {
  }
  endAsRequested();
}

void EndRequests::endAsRequested() {
  if (!programRunning()) return;
  HostEndSession();
  closeModalWindows();
}

// Qt ends the process with exit() when the display connection breaks, from
// the event loop, and possibly after a signal or the session has already
// ended the program: there is one end, whichever came first, and the rest of
// exit() never runs while the backend is up, since it would take the core's
// tables down under the objects still using them.
void EndRequests::endAfterDisplayLost() {
  if (!g_display) {
    if (g_endedWith) {
      std::fflush(nullptr);
      std::_Exit(*g_endedWith);
    }
    return;  // an ordinary exit, after the toolkit is gone
  }
  if (programRunning()) endWithoutDisplay();
  std::fflush(nullptr);
  std::_Exit(programStarted() ? 0 : kDisplayLostAtStartStatus);
}

void EndRequests::endWithoutDisplay() {
  static LostDisplay lost(g_display->frameExtents(0, WS_CAPTION), g_display->frameExtents(0, WS_BORDER),
                          g_display->screenSize());
  CurrentPlatform().display = &lost;
  lost.logError("the display connection is gone; saving settings before the end");
  HostEndSession();
}

StatusThroughTeardown::~StatusThroughTeardown() { g_endedWith.reset(); }

void StatusThroughTeardown::programEndedWith(int status) { g_endedWith = status; }

}  // namespace lumbra::linuxp
