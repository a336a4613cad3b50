/*
 * Notes each target, then runs the callback, then reports success unless fail is set.
 */
#include "platform/sim/sim_launcher.h"

namespace lumbra::sim {

bool SimLauncher::open(const std::string& target) {
  opened.push_back(target);
  if (onOpen) onOpen(target);
  return !fail;
}

}  // namespace lumbra::sim
