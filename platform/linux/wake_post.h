// Sending a wake-up to the holder of a marker: connect to its socket, send
// the message, close. Never waits on an answer.
#pragma once

#include <chrono>

#include "platform/linux/marker_paths.h"
#include "platform/linux/wake_message.h"

namespace lumbra::linuxp {

// True when the whole message went to a listener at `paths.socket`. While
// the marker's lock is held but nobody listens yet (its holder is between
// taking the lock and listening) or the listener's backlog is full, tries
// again until `patience` has passed; with the lock free it gives up at once.
bool PostWake(const MarkerPaths& paths, const WakeMessage& message, std::chrono::milliseconds patience);

}  // namespace lumbra::linuxp
