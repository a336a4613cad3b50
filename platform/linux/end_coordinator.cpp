/*
 * Runs the end of the program as a small state machine. A signal handler calls signalArrived,
 * which for a first signal at most writes a byte to wake the event loop; the loop then calls post,
 * where the settings are saved and the state moves on. A lost display takes the same path but
 * finishes in exitWith, which ends the process. The signal count alone is atomic, because the
 * handler changes no other member.
 */
#include "platform/linux/end_coordinator.h"

#include <unistd.h>

#include <cerrno>

namespace lumbra::linuxp {

namespace {

constexpr const char* kWindowDestroyedText =
    "a window was destroyed by another program; saving settings before the end";
constexpr const char* kDisplayLostText = "the display connection is gone; saving settings before the end";
constexpr int kStartedStatus = 0;

}  // namespace

EndCoordinator::EndCoordinator(EndActions& actions, ProcessExit& exit, int wakeFd)
    : actions_(actions), exit_(exit), wakeFd_(wakeFd) {}

void EndCoordinator::signalArrived(int signo) noexcept {
  // fetch_add returns the count before this call: 0 for the first signal, 1 for the second, even
  // when the two signals differ.
  if (signalsSeen_.fetch_add(1) > 0) {
    exit_.bySignal(signo);
    return;
  }
  if (wakeFd_ < 0) return;
  // The handler may interrupt code that is about to read errno, and write can change it.
  const int saved = errno;
  const char byte = static_cast<char>(signo);
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &byte, 1);
  errno = saved;
}

void EndCoordinator::post(EndReason reason) {
  if (reason == EndReason::DisplayLost) {
    switch (state_) {
      case State::Running:
        if (!actions_.programRunning()) {
          exitWith(actions_.programStarted() ? kStartedStatus : kDisplayLostAtStartStatus);
          return;
        }
        endSavingSettings(reason);
        exitWith(kStartedStatus);
        return;
      // The end under way is the program's end; what it has not done yet
      // can't be done without the display.
      case State::Ending:
      case State::Saved: exitWith(kStartedStatus); return;
      // After programEndedWith(3), a display lost during teardown still exits with 3.
      case State::Exiting: exitWith(status_); return;
    }
    return;
  }
  if (state_ != State::Running || !actions_.programRunning()) return;
  if (reason == EndReason::WindowDestroyed) actions_.logError(kWindowDestroyedText);
  endSavingSettings(reason);
  if (state_ == State::Saved) actions_.closeModalWindows();
}

void EndCoordinator::programEndedWith(int status) {
  if (state_ == State::Exiting) return;
  state_ = State::Exiting;
  status_ = status;
}

void EndCoordinator::endSavingSettings(EndReason reason) {
  // Set before any action runs: a reason posted from inside endSession then finds Ending, so a
  // signal is ignored and a lost display exits.
  state_ = State::Ending;
  reason_ = reason;
  if (reason == EndReason::DisplayLost) {
    actions_.replaceLostDisplay();
    actions_.logError(kDisplayLostText);
  }
  actions_.endSession();
  // The display may have gone meanwhile, and with it the process.
  if (state_ == State::Ending) state_ = State::Saved;
}

void EndCoordinator::exitWith(int status) {
  state_ = State::Exiting;
  status_ = status;
  exit_.now(status);
}

}  // namespace lumbra::linuxp
