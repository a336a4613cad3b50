/*
 * Plays the shell's services by logging requests and answering from fields a test sets. Markers
 * taken by claimMarker land in held, and Deliver passes a post to the receiver only while its
 * marker is there.
 */
#include "platform/sim/sim_shell.h"

namespace lumbra::sim {

MarkerClaim SimInstanceBus::claimMarker(const std::string& name) {
  claims.push_back(name);
  if (failClaims) return MarkerClaim::Failed;
  // A marker this process already holds also answers HeldByPeer, so a second claim without a
  // release fails.
  if (heldByPeer.count(name) || held.count(name)) return MarkerClaim::HeldByPeer;
  held.insert(name);
  return MarkerClaim::Taken;
}

void SimInstanceBus::releaseMarker(const std::string& name) {
  releases.push_back(name);
  held.erase(name);
}

bool SimInstanceBus::post(const std::string& name, WPARAM w, LPARAM l) {
  posts.push_back({name, w, l});
  return heldByPeer.count(name) > 0;
}

bool SimInstanceBus::Deliver(const std::string& name, WPARAM w, LPARAM l) {
  if (!held.count(name) || !receiver_) return false;
  receiver_(name, w, l);
  return true;
}

PrivilegeChange SimPower::setShutdownPrivilege(bool enable) {
  // Logged before the checks, so refused requests show too; a refusal leaves privilegeInForce as
  // it was.
  calls.push_back(enable ? "enable" : "disable");
  if (!tokenWorks) return PrivilegeChange::Failed;
  if (!privilegePermitted) return PrivilegeChange::NotGranted;
  privilegeInForce = enable;
  return PrivilegeChange::Done;
}

bool SimPower::requestEnd(SystemEnd how, bool force) {
  const char* name = how == SystemEnd::PowerOff ? "PowerOff" : how == SystemEnd::Reboot ? "Reboot" : "LogOff";
  calls.push_back(std::string(name) + (force ? " force" : ""));
  privilegeAtRequest.push_back(privilegeInForce);
  return acceptEnd;
}

bool SimShellWindows::setShown(ShellRole role, bool shown) {
  // A role not seen before is added here with its defaults, present and shown.
  Role& r = roles[role];
  if (!r.present) return false;
  changes.emplace_back(role, shown);
  r.shown = shown;
  return true;
}

}  // namespace lumbra::sim
