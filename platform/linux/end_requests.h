// Requests from outside to end the program: SIGTERM, SIGINT and SIGHUP,
// the session manager's log-off, the display connection breaking, and a
// window of the program destroyed by another client. Each goes the way a
// Windows program is ended with its session: the windows are asked and then
// told, so settings are saved and nothing is left hidden.
#pragma once

#include <memory>

class QSocketNotifier;

namespace lumbra {
class DisplayHost;
}

namespace lumbra::linuxp {

class QtDisplay;

class EndRequests {
 public:
  // `display` is replaced by a stand-in that touches no X connection when
  // the connection is found broken.
  explicit EndRequests(QtDisplay* display);
  ~EndRequests();
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

 private:
  void serveSignals();
  void endAsRequested();
  static void endAfterDisplayLost();
  static void endWithoutDisplay();

  std::unique_ptr<QSocketNotifier> signalsReady_;
};

// Made before the toolkit and kept until after it has gone: once the
// program has ended with a status, a display lost while the toolkit takes
// itself down (it then calls exit(1)) ends the process with that status.
class StatusThroughTeardown {
 public:
  StatusThroughTeardown() = default;
  ~StatusThroughTeardown();
  StatusThroughTeardown(const StatusThroughTeardown&) = delete;
  StatusThroughTeardown& operator=(const StatusThroughTeardown&) = delete;

  void programEndedWith(int status);
};

}  // namespace lumbra::linuxp
