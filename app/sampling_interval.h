// The sampling tick's interval, as the form stores it and as the settings
// default to it.
#pragma once

#include "platform/core/wintypes.h"

namespace lumbra {

inline constexpr UINT kSamplingIntervalMs = 100;

}  // namespace lumbra
