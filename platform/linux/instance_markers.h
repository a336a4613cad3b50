// Named markers and wake-ups between copies of the program on Linux. A
// marker is an flock on a file in the user's runtime directory: the kernel
// decides which of two claimers gets it and lets it go when its holder ends,
// however it ends. The holder listens on a Unix socket beside the lock file
// for the messages later copies post under the marker's name.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/instance_bus.h"

class QObject;

namespace lumbra::linuxp {

class WakeListener;
struct WakeMessage;

class InstanceMarkers : public InstanceBus {
 public:
  // How long a peer may take to send its message.
  static constexpr std::chrono::milliseconds kPeerDeadline{500};
  // How long a post waits for a holder that has its lock but does not listen yet.
  static constexpr std::chrono::milliseconds kPostPatience{1000};

  explicit InstanceMarkers(std::chrono::milliseconds peerDeadline = kPeerDeadline);
  ~InstanceMarkers() override;
  InstanceMarkers(const InstanceMarkers&) = delete;
  InstanceMarkers& operator=(const InstanceMarkers&) = delete;

  MarkerClaim claimMarker(const std::string& name) override;
  void releaseMarker(const std::string& name) override;
  bool post(const std::string& name, WPARAM w, LPARAM l) override;
  void setReceiver(std::function<void(const std::string& name, WPARAM w, LPARAM l)> receiver) override;

 private:
  struct Held {
    int lockFd = -1;
    std::unique_ptr<WakeListener> listener;  // none when the socket could not be made
  };

  std::unique_ptr<WakeListener> listenBeside(const std::string& name, const std::string& socketPath);
  void queueDelivery(const WakeMessage& message);
  void deliver(const WakeMessage& message);

  std::chrono::milliseconds peerDeadline_;
  std::map<std::string, Held> held_;
  std::function<void(const std::string&, WPARAM, LPARAM)> receiver_;
  // Wake-ups reach the receiver as queued calls on this object, outside the
  // listener's own dispatch (a receiver may release the marker). Those still
  // queued when it goes are dropped.
  std::unique_ptr<QObject> deliveries_;
};

}  // namespace lumbra::linuxp
