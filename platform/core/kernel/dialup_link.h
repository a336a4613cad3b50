// The link the dial-up operations (toolhelp.h, dialup_status.h) report on:
// the dial-up program's own, a network interface, or the interface of the
// default route. The program names its choice once it has read it and the
// dial-up reader follows from its next scan.
#pragma once

#include <string>
#include <vector>

#include "platform/core/network_links.h"

namespace lumbra {

// Ignored without a service that can choose.
void SelectDialupLink(const std::string& link);
// kDialupLinkProgram when nothing else was chosen.
std::string SelectedDialupLink();
// The interfaces that can be chosen; none without such a service.
std::vector<std::string> EnumNetworkLinks();

}  // namespace lumbra
