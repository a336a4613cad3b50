#include "platform/linux/qt_event_host.h"

#include <QCoreApplication>

#include "platform/core/user/windows.h"
#include "platform/linux/monotonic.h"

namespace lumbra::linuxp {

QtEventHost::QtEventHost() {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { timerFired(); });
}

void QtEventHost::timerFired() {
  // Qt's repeating precise timer keeps its own fixed-rate grid: the next
  // firing is a period after this one's due time.
  if (armedDue_) armedDue_ = *armedDue_ + armedPeriod_;
  pump();
}

void QtEventHost::pump() {
  struct Pumping {
    int& depth;
    explicit Pumping(int& d) : depth(++d) {}
    ~Pumping() { --depth; }
  };
  {
    Pumping under(pumping_);
    PumpMessages();
  }
  runAfterPump();
}

void QtEventHost::runAfterPump() {
  if (afterPump_) afterPump_();
}

std::uint64_t QtEventHost::nowMs() { return MonotonicNs() / 1'000'000u; }

void QtEventHost::wake() {
  if (wakePending_) return;
  wakePending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        wakePending_ = false;
        pump();
      },
      Qt::QueuedConnection);
}

void QtEventHost::scheduleTimer(std::optional<std::uint64_t> dueMs) {
  if (!dueMs) {
    timer_.stop();
    armedDue_.reset();
    return;
  }
  if (timer_.isActive() && armedDue_ == dueMs) return;
  std::uint64_t now = nowMs();
  int delay = *dueMs > now ? static_cast<int>(std::min<std::uint64_t>(*dueMs - now, 1u << 30)) : 0;
  // Fired, it goes on at this period; a wake-up off that grid arms it again.
  timer_.start(delay);
  armedPeriod_ = static_cast<std::uint64_t>(delay);
  armedDue_ = now + armedPeriod_;
}

void QtEventHost::processEvents() {
  runAfterPump();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventHost::waitEvents(std::uint64_t untilMs) {
  // A modal loop inside a pump: what that pump asked to be painted shows
  // before the wait.
  runAfterPump();
  if (HasPostedMessages()) return;
  std::uint64_t now = nowMs();
  if (untilMs <= now) return;
  // A deadline timer makes sure the blocking wait ends in time; core
  // timers wake it through their own Qt timer.
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  deadline.start(static_cast<int>(std::min<std::uint64_t>(untilMs - now, 1u << 30)));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtEventHost::run() {
  if (stopped_) return;
  QEventLoop loop;
  loop_ = &loop;
  loop.exec();
  loop_ = nullptr;
  // Ended by Qt rather than by us (the session manager's "die" quits every
  // loop): the program ends as at the end of a session, settings saved.
  if (!stopped_) HostEndSession();
}

void QtEventHost::stop() {
  stopped_ = true;
  if (loop_) loop_->quit();
}

}  // namespace lumbra::linuxp
