/*
 * Looks up the platform's link service afresh on each call and keeps no state here, so a choice
 * made while there is no service is dropped, not remembered.
 */
#include "platform/core/kernel/dialup_link.h"

#include "platform/core/platform.h"

namespace lumbra {

namespace {

NetworkLinks* links() { return HasPlatform() ? CurrentPlatform().links : nullptr; }

}  // namespace

void SelectDialupLink(const std::string& link) {
  if (auto* l = links()) l->choose(link);
}

std::string SelectedDialupLink() {
  auto* l = links();
  return l ? l->chosen() : std::string(kDialupLinkProgram);
}

std::vector<std::string> EnumNetworkLinks() {
  auto* l = links();
  return l ? l->interfaces() : std::vector<std::string>();
}

}  // namespace lumbra
