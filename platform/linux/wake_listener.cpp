#include "platform/linux/wake_listener.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/monotonic.h"
#include "platform/linux/unix_socket_address.h"

namespace lumbra::linuxp {

namespace {

// Enough for a burst of later copies; more wait in the kernel's backlog.
constexpr int kBacklog = SOMAXCONN;
// Accepted in one turn of the event loop, so a flood leaves room for the rest of the program.
constexpr int kAcceptsPerTurn = 64;
constexpr int kEventsPerTurn = 32;
// Out of descriptors: the socket rests this long before accepting again
// (it would otherwise stay readable and spin the loop).
constexpr std::uint64_t kRestWithoutDescriptorsNs = 100'000'000;
constexpr std::uint64_t kNsPerMs = 1'000'000;

bool fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

bool watch(int epoll, int fd) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev) == 0;
}

bool sameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer && peer.uid == geteuid();
}

}  // namespace

WakeListener::WakeListener(std::string name, std::chrono::milliseconds peerDeadline, Deliver deliver)
    : name_(std::move(name)),
      peerDeadlineNs_(static_cast<std::uint64_t>(peerDeadline.count()) * kNsPerMs),
      deliver_(std::move(deliver)) {}

WakeListener::~WakeListener() {
  ready_.reset();  // before the descriptor it watches is closed
  for (const Peer& peer : peers_) close(peer.fd);
  if (listen_ >= 0) {
    close(listen_);
    unlink(socketPath_.c_str());
  }
  if (timer_ >= 0) close(timer_);
  if (epoll_ >= 0) close(epoll_);
}

bool WakeListener::listen(const std::string& socketPath, std::string* error) {
  const UnixSocketAddress address(socketPath);
  if (!address.valid()) return fail(error, socketPath);

  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) return fail(error, "epoll");
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer_ < 0 || !watch(epoll_, timer_)) return fail(error, "timerfd");
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(error, "socket");
  if (unlink(socketPath.c_str()) != 0 && errno != ENOENT) {
    close(fd);
    return fail(error, "cannot remove the old " + socketPath);
  }
  if (bind(fd, address.get(), address.size()) != 0) {
    close(fd);
    return fail(error, "cannot bind " + socketPath);
  }
  listen_ = fd;
  socketPath_ = socketPath;  // ours now: removed with the listener
  if (::listen(listen_, kBacklog) != 0) return fail(error, "cannot listen on " + socketPath);
  if (!watch(epoll_, listen_)) return fail(error, "epoll");

  ready_ = std::make_unique<QSocketNotifier>(epoll_, QSocketNotifier::Read);
  QObject::connect(ready_.get(), &QSocketNotifier::activated, [this] { serve(); });
  return true;
}

void WakeListener::serve() {
  epoll_event events[kEventsPerTurn];
  const int n = epoll_wait(epoll_, events, kEventsPerTurn, 0);
  for (int i = 0; i < n; ++i) {
    const int fd = events[i].data.fd;
    if (fd == listen_) {
      acceptPeers();
    } else if (fd == timer_) {
      onTimer();
    } else {
      readPeer(fd);
    }
  }
}

void WakeListener::acceptPeers() {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) pauseAccepting();
      return;
    }
    if (admit(fd)) readPeer(fd);  // a wake-up is mostly there before it is accepted
  }
}

// Takes a peer of this user into the waiting ones; false when it was closed.
bool WakeListener::admit(int fd) {
  if (!sameUser(fd)) {
    close(fd);
    return false;
  }
  if (peers_.size() >= kMaxPendingPeers) dropPeer(peers_.front().fd);
  if (!watch(epoll_, fd)) {
    close(fd);
    return false;
  }
  peers_.push_back(Peer{fd, {}, MonotonicNs() + peerDeadlineNs_});
  if (peers_.size() == 1) armTimer();
  return true;
}

void WakeListener::readPeer(int fd) {
  auto it = std::find_if(peers_.begin(), peers_.end(), [fd](const Peer& p) { return p.fd == fd; });
  if (it == peers_.end()) return;
  std::string& bytes = it->bytes;
  WakeMessage message;
  for (;;) {
    // One byte more than a message may have shows a peer sending too much.
    char chunk[kMaxWakeMessageBytes + 1];
    const std::size_t room = sizeof chunk - bytes.size();
    const ssize_t n = read(fd, chunk, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more may come before the deadline
    if (n <= 0) break;                                               // closed early, or broken
    bytes.append(chunk, static_cast<std::size_t>(n));
    const WakeDecode result = DecodeWakeMessage(bytes, &message);
    if (result == WakeDecode::Incomplete) continue;
    if (result == WakeDecode::Complete && message.name == name_) {
      dropPeer(fd);
      deliver_(message);
      return;
    }
    break;
  }
  dropPeer(fd);
}

void WakeListener::dropPeer(int fd) {
  auto it = std::find_if(peers_.begin(), peers_.end(), [fd](const Peer& p) { return p.fd == fd; });
  if (it == peers_.end()) return;
  epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  close(fd);
  const bool wasFirst = it == peers_.begin();
  peers_.erase(it);
  if (wasFirst) armTimer();
}

void WakeListener::onTimer() {
  std::uint64_t expirations = 0;
  [[maybe_unused]] ssize_t n = read(timer_, &expirations, sizeof expirations);
  const std::uint64_t now = MonotonicNs();
  while (!peers_.empty() && peers_.front().deadlineNs <= now) dropPeer(peers_.front().fd);
  if (!accepting_ && resumeAcceptingNs_ <= now) {
    accepting_ = watch(epoll_, listen_);
    if (!accepting_) resumeAcceptingNs_ = now + kRestWithoutDescriptorsNs;
  }
  armTimer();
}

void WakeListener::pauseAccepting() {
  if (!accepting_) return;
  epoll_ctl(epoll_, EPOLL_CTL_DEL, listen_, nullptr);
  accepting_ = false;
  resumeAcceptingNs_ = MonotonicNs() + kRestWithoutDescriptorsNs;
  armTimer();
}

// Sets the timer to the nearest of the first peer's deadline and the end of
// a rest; stops it when neither is waiting.
void WakeListener::armTimer() {
  std::uint64_t due = 0;
  if (!peers_.empty()) due = peers_.front().deadlineNs;
  if (!accepting_) due = due == 0 ? resumeAcceptingNs_ : std::min(due, resumeAcceptingNs_);
  itimerspec when{};
  if (due != 0) {
    when.it_value.tv_sec = static_cast<time_t>(due / 1'000'000'000u);
    when.it_value.tv_nsec = static_cast<long>(due % 1'000'000'000u);
  }
  timerfd_settime(timer_, TFD_TIMER_ABSTIME, &when, nullptr);
}

}  // namespace lumbra::linuxp
