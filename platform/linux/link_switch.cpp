/*
 * Holds a dial-up reader and an interface reader, and lets whether the chosen name is empty decide
 * which one answers.
 */
#include "platform/linux/link_switch.h"

namespace lumbra::linuxp {

LinkSwitch::LinkSwitch()
    : LinkSwitch(std::make_unique<PppDialup>(), std::make_unique<InterfaceLink>("/sys", "/proc", true)) {}

LinkSwitch::LinkSwitch(std::unique_ptr<PppDialup> dialup, std::unique_ptr<InterfaceLink> interface)
    : dialup_(std::move(dialup)), interface_(std::move(interface)) {}

LinkSwitch::~LinkSwitch() = default;

void LinkSwitch::choose(const std::string& link) {
  chosen_ = link;
  // An empty choice leaves the interface reader's last watch as it was.
  if (!chosen_.empty()) interface_->watch(chosen_);
}

// A process handle goes back to whichever reader gave it out.
void LinkSwitch::closeProcess(HANDLE process) {
  // The choice may have changed since the handle was opened, so both are told.
  dialup_->closeProcess(process);
  interface_->closeProcess(process);
}

DialupSource& LinkSwitch::reader() const {
  if (chosen_.empty()) return *dialup_;
  return *interface_;
}

}  // namespace lumbra::linuxp
