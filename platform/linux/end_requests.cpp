#include "platform/linux/end_requests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/core/platform.h"
#include "platform/core/user/display_bridge.h"
#include "platform/core/vcl/application.h"
#include "platform/linux/end_coordinator.h"
#include "platform/linux/immediate_exit.h"
#include "platform/linux/lost_display.h"
#include "platform/linux/qt_display.h"
#include "platform/linux/qt_event_host.h"

namespace lumbra::linuxp {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Process-wide by nature: what the signal handler and the exit hook reach.
// The end while the backend is up, and the status it left for the
// toolkit's teardown after.
std::atomic<EndCoordinator*> g_end{nullptr};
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
  if (EndCoordinator* end = g_end.load()) end->signalArrived(signo);
}

// At a log-off the display, and the standard error with it, may go while
// the end is still under way; a write to either must then fail (EPIPE), not
// kill the program before it has saved. A handler rather than SIG_IGN: a
// program started from here gets the default back.
extern "C" void onBrokenPipe(int) {}

// Qt calls exit() when the display connection breaks, from the event loop,
// and possibly after a signal or the session has already ended the
// program: the rest of exit() never runs while the backend is up, since it
// would take the core's tables down under the objects still using them.
void onExit() {
  if (EndCoordinator* end = g_end.load()) {
    end->post(EndReason::DisplayLost);
    return;  // not reached: the end exits
  }
  if (g_endedWith) {
    std::fflush(nullptr);
    std::_Exit(*g_endedWith);
  }
  // An ordinary exit, after the toolkit is gone.
}

// The end as the core sees it.
class CoreEndActions : public EndActions {
 public:
  explicit CoreEndActions(QtDisplay* display) : display_(display) {}

  bool programRunning() override {
    TApplication* app = ApplicationIfAny();
    return HasPlatform() && app && app->MainForm() && !app->Terminated() && !SessionEnding();
  }
  bool programStarted() override {
    TApplication* app = ApplicationIfAny();
    return HasPlatform() && app && (app->MainForm() || app->Terminated() || SessionEnding());
  }
  void endSession() override { HostEndSession(); }
  void closeModalWindows() override {
    while (QWidget* popup = QApplication::activePopupWidget())
      if (!popup->close()) break;
    while (QWidget* modal = QApplication::activeModalWidget())
      if (!modal->close()) break;
  }
  // The process ends right after, with the stand-in still in place.
  void replaceLostDisplay() override {
    if (lost_) return;
    lost_.emplace(display_->frameExtents(0, WS_CAPTION), display_->frameExtents(0, WS_BORDER), display_->screenSize());
    CurrentPlatform().display = &*lost_;
  }
  void logError(const std::string& text) override { display_->logError(text); }

 private:
  QtDisplay* display_;
  std::optional<LostDisplay> lost_;
};

}  // namespace

EndRequests::EndRequests(QtDisplay* display)
    : display_(display), actions_(std::make_unique<CoreEndActions>(display)), exit_(std::make_unique<ImmediateExit>()) {
  int fds[2];
  const bool piped = pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0;
  if (piped) {
    signalRead_ = fds[0];
    signalWrite_ = fds[1];
  } else {
    std::perror("lumbra: no pipe for end signals; they end the program without saving");
  }
  end_ = std::make_unique<EndCoordinator>(*actions_, *exit_, signalWrite_);
  g_end.store(end_.get());
  if (piped) {
    signalsReady_ = std::make_unique<QSocketNotifier>(signalRead_, QSocketNotifier::Read);
    QObject::connect(signalsReady_.get(), &QSocketNotifier::activated, [this] { serveSignals(); });
    for (int signo : kEndSignals) setHandler(signo, onEndSignal);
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
  display->onWindowDestroyedByOthers = [this] { end_->post(EndReason::WindowDestroyed); };
  static const bool registered = std::atexit(onExit) == 0;
  (void)registered;
}

EndRequests::~EndRequests() {
  for (int signo : kEndSignals) setHandler(signo, SIG_DFL);
  signalsReady_.reset();
  display_->onWindowDestroyedByOthers = nullptr;
  g_end.store(nullptr);
  if (end_->state() == EndCoordinator::State::Exiting) g_endedWith = end_->status();
  if (signalRead_ >= 0) close(signalRead_);
  if (signalWrite_ >= 0) close(signalWrite_);
}

void EndRequests::programEndedWith(int status) { end_->programEndedWith(status); }

void EndRequests::serveSignals() {
  char bytes[16];
  while (read(signalRead_, bytes, sizeof bytes) > 0) {
  }
  end_->post(EndReason::Signal);
}

StatusThroughTeardown::~StatusThroughTeardown() { g_endedWith.reset(); }

}  // namespace lumbra::linuxp
