// The socket beside a held marker, where later copies of the program send
// their wake-ups, served on the event loop without ever blocking it.
//
// Only peers of this user are heard (SO_PEERCRED): any other is closed as
// soon as it is accepted. A peer gets a short time to send one message; one
// that sends nothing, garbage or too much is closed. At most
// kMaxPendingPeers wait at once (a new one pushes out the one waiting
// longest), so a flood of connections can neither hang the loop nor use up
// descriptors. One epoll set holds the socket, its peers and the deadline
// timer, watched by one notifier.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/wake_message.h"

class QSocketNotifier;

namespace lumbra::linuxp {

class WakeListener {
 public:
  static constexpr std::size_t kMaxPendingPeers = 16;

  // `deliver` gets each valid message naming `name`, from inside the event
  // loop's dispatch; it must not destroy the listener.
  using Deliver = std::function<void(const WakeMessage&)>;
  WakeListener(std::string name, std::chrono::milliseconds peerDeadline, Deliver deliver);
  ~WakeListener();
  WakeListener(const WakeListener&) = delete;
  WakeListener& operator=(const WakeListener&) = delete;

  // Listens at `socketPath` in place of a socket left there by an earlier
  // holder (the caller holds the marker, so nobody else listens there). The
  // socket goes with the listener. False with the reason in `error`.
  bool listen(const std::string& socketPath, std::string* error);

 private:
  struct Peer {
    int fd;
    std::string bytes;
    std::uint64_t deadlineNs;
  };

  void serve();
  void acceptPeers();
  bool admit(int fd);
  void readPeer(int fd);
  void dropPeer(int fd);
  void onTimer();
  void pauseAccepting();
  void armTimer();

  std::string name_;
  std::uint64_t peerDeadlineNs_;
  Deliver deliver_;
  std::string socketPath_;
  int epoll_ = -1;
  int listen_ = -1;
  int timer_ = -1;
  bool accepting_ = true;
  std::uint64_t resumeAcceptingNs_ = 0;
  std::vector<Peer> peers_;  // in the order they came, so the first has the nearest deadline
  std::unique_ptr<QSocketNotifier> ready_;
};

}  // namespace lumbra::linuxp
