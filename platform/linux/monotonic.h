// The monotonic clock in nanoseconds: for "how long ago" questions, which
// a change of the wall clock must not disturb.
#pragma once

#include <time.h>

#include <cstdint>

namespace lumbra::linuxp {

inline std::uint64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace lumbra::linuxp
