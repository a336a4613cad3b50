// The desktop's opener on Linux: xdg-open, started detached with the target
// as its one argument (never through a shell, so nothing in an address is
// interpreted). Which program xdg-open is comes from PATH.
#pragma once

#include <string>

#include "platform/core/launcher.h"

namespace lumbra::linuxp {

class XdgLauncher : public Launcher {
 public:
  bool open(const std::string& target) override;
};

}  // namespace lumbra::linuxp
