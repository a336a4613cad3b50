/*
 * Parses the text as a signed number, then reinterprets it as unsigned.
 */
#include "app/sampling_interval.h"

#include "platform/core/vcl/sysutils.h"

namespace lumbra {

UINT SamplingInterval(const std::string& text) { return static_cast<UINT>(StrToInt(text)); }

}  // namespace lumbra
