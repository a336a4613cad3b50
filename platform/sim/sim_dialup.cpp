#include "platform/sim/sim_dialup.h"

#include <algorithm>

namespace lumbra::sim {

namespace {
void put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
}  // namespace

std::optional<std::vector<DialupProcess>> SimDialup::processSnapshot() {
  ++snapshots;
  if (snapshotFails) return std::nullopt;
  return processes;
}

HANDLE SimDialup::openProcess(DWORD processId) {
  if (openFails) return 0;
  bool running = std::any_of(processes.begin(), processes.end(),
                             [processId](const DialupProcess& p) { return p.processId == processId; });
  if (!running) return 0;
  HANDLE h = nextProcess_;
  nextProcess_ += 4;
  processOf_[h] = processId;
  openProcesses.insert(h);
  return h;
}

void SimDialup::closeProcess(HANDLE process) {
  if (process == 0) return;
  ++closes;
  openProcesses.erase(process);
  processOf_.erase(process);
}

HANDLE SimDialup::statusLink(DWORD processId) {
  for (auto& [h, l] : links)
    if (l.exists && l.processId == processId) return h;
  return 0;
}

bool SimDialup::linkExists(HANDLE link) {
  auto it = links.find(link);
  return it != links.end() && it->second.exists;
}

bool SimDialup::readStatus(HANDLE process, HANDLE link, BYTE* record) {
  ++reads;
  auto p = processOf_.find(process);
  auto it = links.find(link);
  if (p == processOf_.end() || it == links.end() || !it->second.exists) return false;
  Link& l = it->second;
  if (p->second != l.processId) return false;
  if (!l.queue.empty()) {
    l.status = l.queue.front();
    l.queue.pop_front();
  }
  if (l.readFails) return false;
  std::fill(record, record + kDialupRecordSize, BYTE{0});
  put32(record + kDialupSpeedOffset, l.status.speed);
  put32(record + kDialupReceivedOffset, l.status.received);
  put32(record + kDialupSentOffset, l.status.sent);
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
  HANDLE h = nextLink_;
  nextLink_ += 4;
  Link l;
  l.processId = processId;
  l.status = Status{speed, received, sent};
  links.emplace(h, std::move(l));
  return h;
}

void SimDialup::HideLink(HANDLE link) {
  if (auto it = links.find(link); it != links.end()) it->second.exists = false;
}

void SimDialup::Queue(HANDLE h, std::vector<Status> values) {
  auto& q = links.at(h).queue;
  q.insert(q.end(), values.begin(), values.end());
}

}  // namespace lumbra::sim
