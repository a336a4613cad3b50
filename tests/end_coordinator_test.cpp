// The program's one end, with a stand-in program and a stand-in exit that
// records instead of ending the process.
#include "platform/linux/end_coordinator.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/immediate_exit.h"

namespace lumbra::linuxp {
namespace {

class StandInProgram : public EndActions {
 public:
  bool programRunning() override { return hasMainWindow && !ended; }
  bool programStarted() override { return hasMainWindow || ended; }
  void endSession() override {
    ended = true;
    saves.push_back(displayLost ? "saved without the display" : "saved");
    if (duringSave) duringSave();
  }
  void closeModalWindows() override { ++modalsClosed; }
  void replaceLostDisplay() override { displayLost = true; }
  void logError(const std::string& text) override { errors.push_back(text); }

  bool hasMainWindow = true;
  bool ended = false;
  bool displayLost = false;
  int modalsClosed = 0;
  std::vector<std::string> saves;
  std::vector<std::string> errors;
  std::function<void()> duringSave;  // what happens while the save hangs
};

class RecordingExit : public ProcessExit {
 public:
  void now(int status) override { statuses.push_back(status); }
  void bySignal(int signo) override { raisedSignals.push_back(signo); }
  std::vector<int> statuses;
  std::vector<int> raisedSignals;
};

// Every source the end hears from, posted as it posts in the product: a
// signal through the handler and then the loop, the program's own end by
// its status.
enum class Source { Signal, WindowDestroyed, DisplayLost, ProgramEnded };

const char* nameOf(Source s) {
  switch (s) {
    case Source::Signal: return "signal";
    case Source::WindowDestroyed: return "window destroyed";
    case Source::DisplayLost: return "display lost";
    case Source::ProgramEnded: return "program ended";
  }
  return "?";
}

constexpr int kEndedStatus = 3;

// One program's end.
struct OneEnd {
  StandInProgram program;
  RecordingExit exit;
  EndCoordinator end{program, exit};

  void from(Source s) {
    switch (s) {
      case Source::Signal:
        end.signalArrived(SIGTERM);
        end.post(EndReason::Signal);
        break;
      case Source::WindowDestroyed: end.post(EndReason::WindowDestroyed); break;
      case Source::DisplayLost: end.post(EndReason::DisplayLost); break;
      case Source::ProgramEnded:
        program.ended = true;
        end.programEndedWith(kEndedStatus);
        break;
    }
  }
};

// Whichever two come, in either order, the settings are saved once by the
// first that ends the running program; a lost display ends the process at
// once, with the status the program ended with when that came first.
TEST(EndPairs, EveryPairOfReasonsMakesOneEnd) {
  using S = Source;
  using St = EndCoordinator::State;
  const std::vector<std::string> none, saved{"saved"}, savedBlind{"saved without the display"};
  struct Case {
    Source first, second;
    std::vector<std::string> saves;
    std::optional<int> exitedWith;
    EndCoordinator::State state;
  } cases[] = {
      {S::Signal, S::WindowDestroyed, saved, std::nullopt, St::Saved},
      {S::WindowDestroyed, S::Signal, saved, std::nullopt, St::Saved},
      {S::Signal, S::DisplayLost, saved, 0, St::Exiting},
      {S::DisplayLost, S::Signal, savedBlind, 0, St::Exiting},
      {S::WindowDestroyed, S::DisplayLost, saved, 0, St::Exiting},
      {S::DisplayLost, S::WindowDestroyed, savedBlind, 0, St::Exiting},
      {S::Signal, S::ProgramEnded, saved, std::nullopt, St::Exiting},
      {S::ProgramEnded, S::Signal, none, std::nullopt, St::Exiting},
      {S::WindowDestroyed, S::ProgramEnded, saved, std::nullopt, St::Exiting},
      {S::ProgramEnded, S::WindowDestroyed, none, std::nullopt, St::Exiting},
      {S::DisplayLost, S::ProgramEnded, savedBlind, 0, St::Exiting},
      {S::ProgramEnded, S::DisplayLost, none, kEndedStatus, St::Exiting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.first)) + ", then " + nameOf(c.second));
    OneEnd run;
    run.from(c.first);
    run.from(c.second);
    EXPECT_EQ(run.program.saves, c.saves);
    EXPECT_EQ(run.exit.statuses, c.exitedWith ? std::vector<int>{*c.exitedWith} : std::vector<int>{});
    EXPECT_EQ(run.end.state(), c.state);
    EXPECT_TRUE(run.exit.raisedSignals.empty());
    // A save by a signal or a destroyed window lets the program's loop end.
    if (c.state == St::Saved) {
      EXPECT_EQ(run.program.modalsClosed, 1);
    }
  }
}

struct Ending : ::testing::Test, OneEnd {};

TEST_F(Ending, ASecondSignalWhileTheFirstEndHangsEndsTheProcessAtOnce) {
  program.duringSave = [&] { end.signalArrived(SIGINT); };
  from(Source::Signal);
  EXPECT_EQ(exit.raisedSignals, std::vector<int>{SIGINT});
  EXPECT_EQ(program.saves.size(), 1u);
}

TEST_F(Ending, TheFirstSignalOnlyWakesTheLoop) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EndCoordinator withPipe(program, exit, fds[1]);
  withPipe.signalArrived(SIGHUP);
  char byte = 0;
  EXPECT_EQ(::read(fds[0], &byte, 1), 1);
  EXPECT_EQ(byte, SIGHUP);
  EXPECT_TRUE(program.saves.empty());
  EXPECT_TRUE(exit.raisedSignals.empty());
  EXPECT_EQ(withPipe.state(), EndCoordinator::State::Running);
  ::close(fds[0]);
  ::close(fds[1]);
}

// The display goes while the settings are being saved: the process ends at
// once with status 0, and nothing starts a second save.
TEST_F(Ending, TheDisplayLostDuringTheSave) {
  std::optional<EndCoordinator::State> stateThen;
  program.duringSave = [&] {
    stateThen = end.state();
    end.post(EndReason::DisplayLost);
  };
  from(Source::Signal);
  EXPECT_EQ(stateThen, EndCoordinator::State::Ending);
  EXPECT_EQ(exit.statuses, std::vector<int>{0});
  EXPECT_EQ(program.saves, std::vector<std::string>{"saved"});
  EXPECT_EQ(end.state(), EndCoordinator::State::Exiting);
  EXPECT_EQ(program.modalsClosed, 0);
}

TEST_F(Ending, BeforeTheMainWindowOnlyALostDisplayEndsAndItsStatusIsOne) {
  program.hasMainWindow = false;
  from(Source::Signal);
  from(Source::WindowDestroyed);
  EXPECT_TRUE(program.saves.empty());
  EXPECT_EQ(end.state(), EndCoordinator::State::Running);
  from(Source::DisplayLost);
  EXPECT_TRUE(program.saves.empty());
  EXPECT_EQ(exit.statuses, std::vector<int>{EndCoordinator::kDisplayLostAtStartStatus});
}

TEST_F(Ending, TheReasonIsLoggedWhereNobodyAsked) {
  from(Source::WindowDestroyed);
  from(Source::DisplayLost);
  ASSERT_EQ(program.errors.size(), 1u);
  EXPECT_NE(program.errors[0].find("destroyed by another program"), std::string::npos);

  OneEnd lost;
  lost.from(Source::DisplayLost);
  ASSERT_EQ(lost.program.errors.size(), 1u);
  EXPECT_NE(lost.program.errors[0].find("display connection is gone"), std::string::npos);
}

// The real exit, in a child of the test: a second end signal, taken in
// the handler as the product takes it, ends the process by the signal
// while the first end hangs; an end with a status runs nothing more of
// exit().
std::atomic<EndCoordinator*> g_childEnd{nullptr};
int g_exitHookFd = -1;

extern "C" void childEndSignal(int signo) { g_childEnd.load()->signalArrived(signo); }
extern "C" void childExitHook() {
  if (g_exitHookFd < 0) return;
  [[maybe_unused]] ssize_t n = ::write(g_exitHookFd, "x", 1);
}

// Waits for the child and gives how it ended.
int waitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(ImmediateExitInAChild, ASecondSignalEndsTheHangingProcessByThatSignal) {
  int wake[2];
  ASSERT_EQ(::pipe(wake), 0);
  // Made before the fork: the child allocates nothing.
  StandInProgram program;
  ImmediateExit exit;
  EndCoordinator end(program, exit, wake[1]);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    g_childEnd.store(&end);
    struct sigaction sa {};
    sa.sa_handler = childEndSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::raise(SIGTERM);  // the first: the loop is woken, the end begins and hangs
    char byte = 0;
    if (::read(wake[0], &byte, 1) != 1 || byte != SIGTERM) ::_exit(2);
    ::raise(SIGTERM);
    ::_exit(0);  // still here: the second signal was lost
  }
  const int status = waitFor(child);
  ::close(wake[0]);
  ::close(wake[1]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "ended with status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(ImmediateExitInAChild, AnEndWithAStatusRunsNothingMoreOfExit) {
  static const bool hooked = std::atexit(childExitHook) == 0;
  ASSERT_TRUE(hooked);
  int hook[2];
  ASSERT_EQ(::pipe(hook), 0);
  ImmediateExit exit;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    g_exitHookFd = hook[1];
    exit.now(kEndedStatus);
    ::_exit(0);
  }
  const int status = waitFor(child);
  ::close(hook[1]);
  char byte = 0;
  EXPECT_EQ(::read(hook[0], &byte, 1), 0) << "exit()'s hooks ran";
  ::close(hook[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kEndedStatus);
}

}  // namespace
}  // namespace lumbra::linuxp
