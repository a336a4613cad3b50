#include "platform/linux/instance_markers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QObject>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/flock_probe.h"
#include "platform/linux/marker_paths.h"
#include "platform/linux/runtime_dir.h"
#include "platform/linux/wake_listener.h"
#include "platform/linux/wake_message.h"
#include "platform/linux/wake_post.h"

namespace lumbra::linuxp {

namespace {

constexpr mode_t kPrivateFile = 0600;

void note(const std::string& text) { std::fprintf(stderr, "lumbra: %s\n", text.c_str()); }

// The lock file, made when missing. Never a link, a device or a pipe (a
// pipe would block the open; O_NONBLOCK keeps that from happening).
int openLockFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kPrivateFile);
  if (fd < 0) {
    note("cannot open the marker " + path + ": " + std::strerror(errno));
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    note("the marker " + path + " is not a regular file");
    close(fd);
    return -1;
  }
  return fd;
}

int lockExclusive(int fd) {
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

}  // namespace

InstanceMarkers::InstanceMarkers(std::chrono::milliseconds peerDeadline)
    : peerDeadline_(peerDeadline), deliveries_(std::make_unique<QObject>()) {}

InstanceMarkers::~InstanceMarkers() {
  while (!held_.empty()) {
    const std::string name = held_.begin()->first;
    releaseMarker(name);
  }
}

MarkerClaim InstanceMarkers::claimMarker(const std::string& name) {
  if (held_.count(name)) return MarkerClaim::HeldByPeer;  // as a second claim from anyone else would see it
  std::string why;
  const std::string dir = RuntimeDirectory(&why);
  if (dir.empty()) {
    note("no marker: " + why);
    return MarkerClaim::Failed;
  }
  const MarkerPaths paths = MarkerPathsIn(dir, name);
  const int fd = openLockFile(paths.lock);
  if (fd < 0) return MarkerClaim::Failed;
  const int error = lockExclusive(fd);
  if (error != 0) {
    close(fd);
    if (error == EWOULDBLOCK) return MarkerClaim::HeldByPeer;
    note("cannot lock the marker " + paths.lock + ": " + std::strerror(error));
    return MarkerClaim::Failed;
  }
  // The marker is ours even when the socket fails: later copies still see
  // it, they only can't wake this one.
  held_[name] = Held{fd, listenBeside(name, paths.socket)};
  return MarkerClaim::Taken;
}

std::unique_ptr<WakeListener> InstanceMarkers::listenBeside(const std::string& name, const std::string& socketPath) {
  auto listener =
      std::make_unique<WakeListener>(name, peerDeadline_, [this](const WakeMessage& m) { queueDelivery(m); });
  std::string why;
  if (!listener->listen(socketPath, &why)) {
    note("no wake-ups: " + why);
    return nullptr;
  }
  return listener;
}

void InstanceMarkers::releaseMarker(const std::string& name) {
  auto it = held_.find(name);
  if (it == held_.end()) return;
  // The socket goes while the lock is still held, so it never removes the
  // socket of a next holder. The lock file stays: were it removed, a
  // claimer that opened it just before could lock the old file while
  // another makes and locks a new one, and both would hold the marker.
  it->second.listener.reset();
  flock(it->second.lockFd, LOCK_UN);
  close(it->second.lockFd);
  held_.erase(it);
}

bool InstanceMarkers::post(const std::string& name, WPARAM w, LPARAM l) {
  if (name.size() > kMaxWakeNameBytes) return false;
  const std::string dir = RuntimeDirectory();
  if (dir.empty()) return false;
  const MarkerPaths paths = MarkerPathsIn(dir, name);
  if (PostWake(paths, WakeMessage{name, w, l}, kPostPatience)) return true;
  // The caller goes on as if it had woken the holder: say that it did not.
  if (FlockStateOf(paths.lock) == FlockState::Free)
    std::fprintf(stderr, "lumbra: the running copy ended before it could be woken\n");
  else
    std::fprintf(stderr, "lumbra: the running copy (its marker in %s) did not answer the wake-up\n", dir.c_str());
  return false;
}

void InstanceMarkers::setReceiver(std::function<void(const std::string& name, WPARAM w, LPARAM l)> receiver) {
  receiver_ = std::move(receiver);
}

void InstanceMarkers::queueDelivery(const WakeMessage& message) {
  QMetaObject::invokeMethod(
      deliveries_.get(), [this, message] { deliver(message); }, Qt::QueuedConnection);
}

void InstanceMarkers::deliver(const WakeMessage& message) {
  // Released since it came: no longer this process's to answer.
  if (!held_.count(message.name) || !receiver_) return;
  const auto receiver = receiver_;  // the receiver may replace itself
  receiver(message.name, message.w, message.l);
}

}  // namespace lumbra::linuxp
