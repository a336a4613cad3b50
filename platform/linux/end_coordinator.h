// The one end of the program, whichever way it comes: a signal, a window of
// the program destroyed by another client, the display connection lost (the
// toolkit then calls exit()), or the program's own end with its status.
// Each source only posts its reason; the first that ends a running program
// saves the settings, the way Windows ends a program with its session, and
// the rest find the end already under way:
//
//   Running --reason--> Ending(reason) --saved--> Saved(reason)
//      |                     |                        |
//      +---------------------+------------------------+--> Exiting(status)
//
// Exiting is reached by the program's own end (its status), or by the
// display lost, which ends the process at once: with the status of an end
// already come, else 0 once the program had its main window, 1 before. A
// second end signal ends the process at once by the signal's own default
// action, should the first end hang.
#pragma once

#include <atomic>
#include <string>

namespace lumbra::linuxp {

enum class EndReason { Signal, WindowDestroyed, DisplayLost };

// What the end does to the program; the core in the product, a stand-in in
// tests.
class EndActions {
 public:
  virtual ~EndActions() = default;
  // It has its main window and nothing has ended it yet.
  virtual bool programRunning() = 0;
  // It had its main window, whether or not it has ended since.
  virtual bool programStarted() = 0;
  // Every window asked and told that the session ends: settings saved.
  virtual void endSession() = 0;
  // Menus and message boxes run loops of their own: they go, so the
  // program's own loop can end.
  virtual void closeModalWindows() = 0;
  // From here on nothing reaches the display's broken connection.
  virtual void replaceLostDisplay() = 0;
  virtual void logError(const std::string& text) = 0;
};

// How the process goes; neither returns in the product.
class ProcessExit {
 public:
  virtual ~ProcessExit() = default;
  // At once: nothing more of exit() runs under objects still in use.
  virtual void now(int status) = 0;
  // By the signal's default action. Async-signal-safe.
  virtual void bySignal(int signo) = 0;
};

class EndCoordinator {
 public:
  enum class State { Running, Ending, Saved, Exiting };

  // `wakeFd`: written a byte when the first end signal arrives, so the event
  // loop can post the reason (-1: none).
  EndCoordinator(EndActions& actions, ProcessExit& exit, int wakeFd = -1);
  EndCoordinator(const EndCoordinator&) = delete;
  EndCoordinator& operator=(const EndCoordinator&) = delete;

  // From a signal handler: only wakes the loop, or on the second end signal
  // ends the process. Async-signal-safe.
  void signalArrived(int signo) noexcept;
  // From the event loop or, for DisplayLost, from the exit hook.
  void post(EndReason reason);
  // The program's loop has ended with this status.
  void programEndedWith(int status);

  State state() const { return state_; }
  // The reason of the end under way or done; meaningless while Running.
  EndReason reason() const { return reason_; }
  // The status the process ends with once Exiting.
  int status() const { return status_; }

  static constexpr int kDisplayLostAtStartStatus = 1;

 private:
  void endSavingSettings(EndReason reason);
  void exitWith(int status);

  EndActions& actions_;
  ProcessExit& exit_;
  const int wakeFd_;
  std::atomic<int> signalsSeen_{0};
  State state_ = State::Running;
  EndReason reason_ = EndReason::Signal;
  int status_ = 0;
};

}  // namespace lumbra::linuxp
