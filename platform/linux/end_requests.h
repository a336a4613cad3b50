// Requests from outside to end the program: SIGTERM, SIGINT and SIGHUP,
// the session manager's log-off, the display connection breaking, and a
// window of the program destroyed by another client. Each is posted to the
// program's one end (end_coordinator.h), which goes the way a Windows
// program is ended with its session: the windows are asked and then told,
// so settings are saved and nothing is left hidden.
#pragma once

#include <memory>

class QSocketNotifier;

namespace lumbra::linuxp {

class QtDisplay;
class EndCoordinator;
class EndActions;
class ProcessExit;

class EndRequests {
 public:
  explicit EndRequests(QtDisplay* display);
  ~EndRequests();
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

  // The program's loop has ended with `status`: a display lost from here
  // on, while the toolkit takes itself down, ends the process with it.
  void programEndedWith(int status);

 private:
  void serveSignals();

  QtDisplay* display_;
  std::unique_ptr<EndActions> actions_;
  std::unique_ptr<ProcessExit> exit_;
  int signalRead_ = -1;
  int signalWrite_ = -1;
  std::unique_ptr<EndCoordinator> end_;
  std::unique_ptr<QSocketNotifier> signalsReady_;
};

// Made before the toolkit and kept until after it has gone: the status the
// program ended with stands through the toolkit's teardown (a display lost
// then makes it call exit(1)).
class StatusThroughTeardown {
 public:
  StatusThroughTeardown() = default;
  ~StatusThroughTeardown();
  StatusThroughTeardown(const StatusThroughTeardown&) = delete;
  StatusThroughTeardown& operator=(const StatusThroughTeardown&) = delete;
};

}  // namespace lumbra::linuxp
