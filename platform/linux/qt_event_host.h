// The real event loop: Qt's event loop drives the core's posted messages and
// timers, so nested loops of menus and message boxes keep the timers running.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

#include "platform/core/providers.h"

namespace lumbra::linuxp {

class QtEventHost : public QObject, public EventHost {
 public:
  QtEventHost();
  std::uint64_t nowMs() override;
  void wake() override;
  void scheduleTimer(std::optional<std::uint64_t> dueMs) override;
  void processEvents() override;
  void waitEvents(std::uint64_t untilMs) override;
  void run() override;
  void stop() override;

  // Whether a pump this host started (its timer or a wake-up) is running:
  // what that pump asks to be painted is painted by `afterPump` at its end,
  // in the same turn of the loop, and wakes nothing.
  bool pumping() const { return pumping_ > 0; }
  // Runs after every pump the host starts, and before any nested wait.
  void setAfterPump(std::function<void()> afterPump) { afterPump_ = std::move(afterPump); }

 private:
  void timerFired();
  void pump();
  void runAfterPump();

  // The core's wake-up, armed as a repeating timer: the core's timers keep a
  // fixed-rate grid, so one arming serves tick after tick, and it is armed
  // anew only when the next wake-up falls off its period.
  QTimer timer_;
  std::optional<std::uint64_t> armedDue_;  // the wake-up the timer fires for next
  std::uint64_t armedPeriod_ = 0;
  bool wakePending_ = false;
  int pumping_ = 0;  // pumps of ours under way, nested ones included
  std::function<void()> afterPump_;
  bool stopped_ = false;
  QEventLoop* loop_ = nullptr;
};

}  // namespace lumbra::linuxp
