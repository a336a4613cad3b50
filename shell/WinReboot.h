// TWinReboot: shuts the system down or restarts it, as its flags say, with
// the shutdown privilege of its own process enabled around the request.
#pragma once

#include <string>

#include "platform/core/vcl/classes.h"
#include "platform/core/wintypes.h"

namespace lumbra {

class TWinReboot : public TComponent {
 public:
  using TComponent::TComponent;

  // The ExitWindowsEx flags, passed unchanged; true when the system took
  // the request.
  bool ExitWin(LONG Flags);
  // True when the adjustment call went through (not that the privilege
  // was granted).
  bool SetPrivilege(const std::string& Name, bool Enable);
};

}  // namespace lumbra
