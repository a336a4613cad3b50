#include "platform/core/reset.h"

#include <vector>

#include "platform/core/platform.h"

namespace lumbra {

namespace {
std::vector<std::function<void()>>& hooks() {
  static std::vector<std::function<void()>> h;
  return h;
}
std::vector<std::function<void()>>& earlyHooks() {
  static std::vector<std::function<void()>> h;
  return h;
}
}  // namespace

bool RegisterCoreReset(std::function<void()> fn, bool early) {
  (early ? earlyHooks() : hooks()).push_back(std::move(fn));
  return true;
}

void ResetCoreState() {
  for (auto& fn : earlyHooks()) fn();
  // Last registered first: higher layers let go before the window table.
  auto& h = hooks();
  for (auto it = h.rbegin(); it != h.rend(); ++it) (*it)();
}


}  // namespace lumbra
