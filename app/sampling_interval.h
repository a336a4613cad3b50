// The sampling tick's interval: as the form stores it and the settings
// default to it, and as the interval box's text gives it.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

namespace lumbra {

inline constexpr UINT kSamplingIntervalMs = 100;

// The interval in milliseconds a text names; a text that isn't an integer
// raises the platform's conversion error. Negative numbers are the unsigned
// interval with the same bits; 0 stops.
UINT SamplingInterval(const std::string& text);

}  // namespace lumbra
