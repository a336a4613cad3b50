// The desktop's opener: hands a document or a web address to whatever the
// desktop associates with it (the shell's "open" action).
#pragma once

#include <string>

namespace lumbra {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts the opener for `target` and returns without waiting for it;
  // false when it could not be started.
  virtual bool open(const std::string& target) = 0;
};

}  // namespace lumbra
