/*
 * Delivers one message by repeated tries, each on a new non-blocking socket. A try ends as sent,
 * as nobody listening or as failed, and only the second is repeated, while the marker's lock isn't
 * found free. All tries and waits share one absolute deadline, so retrying doesn't stretch the
 * caller's patience.
 */
#include "platform/linux/wake_post.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/linux/flock_probe.h"
#include "platform/linux/monotonic.h"
#include "platform/linux/unix_socket_address.h"

namespace lumbra::linuxp {

namespace {

constexpr std::uint64_t kNsPerMs = 1'000'000;
constexpr std::uint64_t kRetryStepNs = 10 * kNsPerMs;

enum class Attempt { Sent, NotListening, Failed };

// Rounds up to whole milliseconds: 400,000 ns left gives 1, where rounding down would give 0 and
// end the wait early.
int msUntil(std::uint64_t deadlineNs) {
  const std::uint64_t now = MonotonicNs();
  return now >= deadlineNs ? 0 : static_cast<int>((deadlineNs - now + kNsPerMs - 1) / kNsPerMs);
}

// Waits until `fd` can take more bytes, the deadline at most.
bool waitWritable(int fd, std::uint64_t deadlineNs) {
  pollfd p{fd, POLLOUT, 0};
  for (;;) {
    const int r = poll(&p, 1, msUntil(deadlineNs));
    // An error or a hang-up also wakes poll, so a positive result alone doesn't mean the socket is
    // writable.
    if (r > 0) return (p.revents & POLLOUT) != 0;
    if (r == 0 || errno != EINTR) return false;
  }
}

bool sendAll(int fd, const std::string& bytes, std::uint64_t deadlineNs) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a peer that has closed an EPIPE error here instead of a SIGPIPE, which by
    // default would end the program.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitWritable(fd, deadlineNs)) return false;
    } else {
      return false;
    }
  }
  return true;
}

Attempt connectAndSend(const UnixSocketAddress& address, const std::string& bytes, std::uint64_t deadlineNs) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Attempt::Failed;
  Attempt result = Attempt::Failed;
  if (connect(fd, address.get(), address.size()) == 0) {
    result = sendAll(fd, bytes, deadlineNs) ? Attempt::Sent : Attempt::Failed;
  } else if (errno == EINPROGRESS) {
    // Writable only means that the connect has finished; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t size = sizeof error;
    if (waitWritable(fd, deadlineNs) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
      result = sendAll(fd, bytes, deadlineNs) ? Attempt::Sent : Attempt::Failed;
  } else if (errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN) {
    // No socket yet, one left by an ended holder, or a full backlog.
    result = Attempt::NotListening;
  }
  close(fd);
  return result;
}

void rest(std::uint64_t ns) {
  timespec step{static_cast<time_t>(ns / 1'000'000'000u), static_cast<long>(ns % 1'000'000'000u)};
  // An interrupted nanosleep stores the time left in `step`, so the loop sleeps only the
  // remainder.
  while (nanosleep(&step, &step) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool PostWake(const MarkerPaths& paths, const WakeMessage& message, std::chrono::milliseconds patience) {
  const std::string bytes = EncodeWakeMessage(message);
  const UnixSocketAddress address(paths.socket);
  if (bytes.empty() || !address.valid()) return false;

  const std::uint64_t deadlineNs = MonotonicNs() + static_cast<std::uint64_t>(patience.count()) * kNsPerMs;
  for (;;) {
    // Tried before the clock is checked, so zero patience still gets one attempt. A failure
    // partway through sending isn't retried.
    const Attempt attempt = connectAndSend(address, bytes, deadlineNs);
    if (attempt != Attempt::NotListening) return attempt == Attempt::Sent;
    if (FlockStateOf(paths.lock) == FlockState::Free) return false;
    const std::uint64_t now = MonotonicNs();
    if (now >= deadlineNs) return false;
    // Near the end the rest is cut short: with 4 ms left it sleeps 4 rather than 10, then makes
    // one last try.
    rest(std::min(kRetryStepNs, deadlineNs - now));
  }
}

}  // namespace lumbra::linuxp
