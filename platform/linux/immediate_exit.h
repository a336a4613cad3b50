// How the process ends once its end is decided (end_coordinator.h): at once,
// with nothing more of exit() run under objects still in use, or by a
// signal's own default action.
#pragma once

#include "platform/linux/end_coordinator.h"

namespace lumbra::linuxp {

class ImmediateExit : public ProcessExit {
 public:
  void now(int status) override;
  // Also from the signal's own handler, where the signal is blocked.
  void bySignal(int signo) override;
};

}  // namespace lumbra::linuxp
