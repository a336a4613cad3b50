// Named markers that tell whether another copy of the program runs for this
// user, and messages posted by name to the copy that holds a marker. The
// core's named objects and broadcast messages answer through this.
#pragma once

#include <functional>
#include <string>

#include "platform/core/wintypes.h"

namespace lumbra {

enum class MarkerClaim {
  Taken,       // this process holds the marker now
  HeldByPeer,  // a live process of this user holds it
  Failed,      // it could not be made; nothing is held
};

class InstanceBus {
 public:
  virtual ~InstanceBus() = default;
  // Takes the marker `name` for this user, atomically: of two processes
  // asking together exactly one gets Taken. The holder receives the posts
  // made under the same name from then on; the marker goes when the holder
  // releases it or ends, however it ends.
  virtual MarkerClaim claimMarker(const std::string& name) = 0;
  virtual void releaseMarker(const std::string& name) = 0;
  // Posts a message named `name` to the process of this user that holds the
  // marker of that name; false when there is none or it could not be
  // reached. Never waits on the holder's answer.
  virtual bool post(const std::string& name, WPARAM w, LPARAM l) = 0;
  // Where posts for a marker this process holds arrive, on the event loop's
  // thread, one call a post.
  virtual void setReceiver(std::function<void(const std::string& name, WPARAM w, LPARAM l)> receiver) = 0;
};

}  // namespace lumbra
