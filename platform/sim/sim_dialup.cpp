/*
 * Answers the dial-up queries from scripted data in one of two modes, picked by the chosen link.
 * With an empty choice the scripted processes and links answer; with any other, a network
 * interface plays process and status link at once. A process id from processSnapshot leads to a
 * handle from openProcess and one from statusLink, and readStatus needs both. Link handles of both
 * modes come from one counter, so the map that holds a handle tells its kind.
 */
#include "platform/sim/sim_dialup.h"

#include <algorithm>

#include "platform/core/text.h"

namespace lumbra::sim {

// The name is filled in even when no such interface exists and null is returned. An automatic
// choice is resolved on each call, so it follows changes of defaultRoute at once.
const SimDialup::Interface* SimDialup::current(std::string* name) const {
  const std::string& n = link_ == kDialupLinkAuto ? defaultRoute : link_;
  if (name) *name = n;
  auto it = netInterfaces.find(n);
  return it == netInterfaces.end() ? nullptr : &it->second;
}

// The index is compared as well as the name: an interface made with index 2, removed and added
// again gets a higher one, so the old link stays dead.
bool SimDialup::interfaceLinkAlive(const InterfaceLink& l) const {
  std::string name;
  const Interface* i = current(&name);
  return i && name == l.name && i->index == l.index && i->up;
}

std::vector<std::string> SimDialup::interfaces() {
  std::vector<std::string> names;
  for (const auto& [name, i] : netInterfaces) names.push_back(name);
  return names;
}

// Adding a name that is already there replaces its counters and index, which ends its earlier
// links, but leaves `up` as it was.
SimDialup::Interface& SimDialup::AddInterface(const std::string& name, DWORD speed, DWORD received, DWORD sent) {
  Interface& i = netInterfaces[name];
  i.index = nextIndex_++;
  i.status = Status{speed, received, sent};
  return i;
}

std::optional<std::vector<DialupProcess>> SimDialup::processSnapshot() {
  ++snapshots;
  if (snapshotFails) return std::nullopt;
  if (link_.empty()) return processes;
  // An interface stands in for the program: its index is the process id.
  std::string name;
  const Interface* i = current(&name);
  // Set before the check below, so programName gives the lowered name even when the interface is
  // missing. It changes only with a snapshot, not with the choice.
  program_ = AsciiLowered(name);
  if (!i) return std::vector<DialupProcess>();
  return std::vector<DialupProcess>{DialupProcess{i->index, name}};
}

HANDLE SimDialup::openProcess(DWORD processId) {
  if (openFails) return 0;
  if (!link_.empty()) {
    const Interface* i = current();
    if (!i || i->index != processId) return 0;
    HANDLE h = processHandles_.Take();
    processOf_[h] = processId;
    openProcesses.insert(h);
    return h;
  }
  bool running = std::any_of(processes.begin(), processes.end(),
                             [processId](const DialupProcess& p) { return p.processId == processId; });
  if (!running) return 0;
  HANDLE h = processHandles_.Take();
  processOf_[h] = processId;
  openProcesses.insert(h);
  return h;
}

void SimDialup::closeProcess(HANDLE process) {
  if (process == 0) return;
  // Counts each nonzero handle, also one that was never given out or is already closed.
  ++closes;
  openProcesses.erase(process);
  processOf_.erase(process);
}

HANDLE SimDialup::statusLink(DWORD processId) {
  if (!link_.empty()) {
    std::string name;
    const Interface* i = current(&name);
    if (!i || i->index != processId || !i->up) return 0;
    // Asking again for the same interface gives the same handle for as long as its index stays.
    for (auto& [h, l] : interfaceLinks_)
      if (l.name == name && l.index == processId) return h;
    HANDLE h = links_.Take();
    interfaceLinks_[h] = InterfaceLink{name, processId};
    return h;
  }
  for (auto& [h, l] : links)
    if (l.exists && l.processId == processId) return h;
  return 0;
}

bool SimDialup::linkExists(HANDLE link) {
  if (auto l = interfaceLinks_.find(link); l != interfaceLinks_.end()) return interfaceLinkAlive(l->second);
  auto it = links.find(link);
  return it != links.end() && it->second.exists;
}

bool SimDialup::readStatus(HANDLE process, HANDLE link, BYTE* record) {
  ++reads;
  auto p = processOf_.find(process);
  if (auto il = interfaceLinks_.find(link); il != interfaceLinks_.end()) {
    if (p == processOf_.end() || p->second != il->second.index || !interfaceLinkAlive(il->second)) return false;
    // The lookup can't miss: interfaceLinkAlive has just found the interface under this name.
    const Status& s = netInterfaces.at(il->second.name).status;
    WriteDialupRecord(record, s.speed, s.received, s.sent);
    return true;
  }
  auto it = links.find(link);
  if (p == processOf_.end() || it == links.end() || !it->second.exists) return false;
  Link& l = it->second;
  if (p->second != l.processId) return false;
  // Taken before the readFails check, so a failing read uses up a queued value too. Once the queue
  // is empty, the last value repeats.
  if (!l.queue.empty()) {
    l.status = l.queue.front();
    l.queue.pop_front();
  }
  if (l.readFails) return false;
  WriteDialupRecord(record, l.status.speed, l.status.received, l.status.sent);
  // The fields the meter doesn't use carry something, as a real record would.
  record[0] = 0x24;
  record[8] = 0x5A;
  return true;
}

void SimDialup::AddProcess(DWORD processId, const std::string& exeFile) {
  processes.push_back(DialupProcess{processId, exeFile});
}

void SimDialup::RemoveProcess(DWORD processId) {
  std::erase_if(processes, [processId](const DialupProcess& p) { return p.processId == processId; });
}

HANDLE SimDialup::ShowLink(DWORD processId, DWORD speed, DWORD received, DWORD sent) {
  HANDLE h = links_.Take();
  Link l;
  l.processId = processId;
  l.status = Status{speed, received, sent};
  links.emplace(h, std::move(l));
  return h;
}

void SimDialup::HideLink(HANDLE link) {
  // The entry stays in the map, so link() still reaches a hidden link.
  if (auto it = links.find(link); it != links.end()) it->second.exists = false;
}

void SimDialup::Queue(HANDLE h, std::vector<Status> values) {
  auto& q = links.at(h).queue;
  q.insert(q.end(), values.begin(), values.end());
}

}  // namespace lumbra::sim
