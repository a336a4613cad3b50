#include "platform/linux/immediate_exit.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace lumbra::linuxp {

namespace {

// The shell's status for a process a signal ended, should one end nothing.
constexpr int kSignalledStatusBase = 128;

}  // namespace

void ImmediateExit::now(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

void ImmediateExit::bySignal(int signo) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(signo, &sa, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signo);
  _exit(kSignalledStatusBase + signo);
}

}  // namespace lumbra::linuxp
