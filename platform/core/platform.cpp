/*
 * Holds the one process-wide set of provider pointers. Installing and uninstalling both reset the
 * core's state before they change the set, so that modules can still reach the old providers.
 */
#include "platform/core/platform.h"

#include <cstdio>
#include <cstdlib>

namespace lumbra {

namespace {
Platform g_platform;
bool g_has = false;
}  // namespace

Platform& CurrentPlatform() {
  if (!g_has) {
    std::fprintf(stderr, "lumbra: no platform backend installed\n");
    std::abort();
  }
  return g_platform;
}

bool HasPlatform() { return g_has; }

void Backend::install(const Platform& p) {
  ResetCoreState();
  g_platform = p;
  g_has = true;
  installed_ = true;
}

void Backend::uninstall() {
  // The base destructor's repeated call stops here.
  if (!installed_) return;
  ResetCoreState();
  g_platform = Platform{};
  g_has = false;
  installed_ = false;
}

Backend::~Backend() { uninstall(); }

}  // namespace lumbra
