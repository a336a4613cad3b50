// The one way handles are made: each table counts its own from the first
// value of a range of its own, so a handle of one kind is never taken for
// another, by a step that keeps the low two bits clear as the system's own
// handles do.
#pragma once

#include <limits>

#include "platform/core/wintypes.h"

namespace lumbra {

class HandleCounter {
 public:
  static constexpr HANDLE kStep = 4;
  static constexpr HANDLE kNoEnd = std::numeric_limits<HANDLE>::max();

  // Counting begins again at `first` once it reaches `end`.
  constexpr explicit HandleCounter(HANDLE first, HANDLE end = kNoEnd) : first_(first), end_(end), next_(first) {}

  HANDLE Take() {
    const HANDLE h = next_;
    next_ += kStep;
    if (next_ < first_ || next_ >= end_) next_ = first_;
    return h;
  }

 private:
  HANDLE first_;
  HANDLE end_;
  HANDLE next_;
};

}  // namespace lumbra
