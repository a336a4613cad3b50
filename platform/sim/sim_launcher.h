// The desktop's opener on the simulated machine: records each target it is
// given and opens nothing; a test can make it fail, as a desktop without an
// opener does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/launcher.h"

namespace lumbra::sim {

class SimLauncher : public Launcher {
 public:
  bool open(const std::string& target) override;

  std::vector<std::string> opened;  // every target given, failed ones too
  bool fail = false;
  // Called at each open, before it returns (a test sees the order of events).
  std::function<void(const std::string&)> onOpen;
};

}  // namespace lumbra::sim
