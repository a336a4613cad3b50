// Scripted dial-up sessions: processes, status links that appear and
// disappear, the speed and counters each link reports (set at once or queued
// one value per read), failing snapshots, opens and reads. Counts what the
// meter asked so tests can check that handles are given back.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/core/dialup.h"

namespace lumbra::sim {

class SimDialup : public DialupSource {
 public:
  struct Status {
    DWORD speed = 0;
    DWORD received = 0;
    DWORD sent = 0;
  };
  struct Link {
    DWORD processId = 0;
    bool exists = true;
    bool readFails = false;
    Status status;
    // Consumed one per read; the last one taken stays as `status`.
    std::deque<Status> queue;
  };

  const char* programName() const override { return "pppd"; }
  std::optional<std::vector<DialupProcess>> processSnapshot() override;
  HANDLE openProcess(DWORD processId) override;
  void closeProcess(HANDLE process) override;
  HANDLE statusLink(DWORD processId) override;
  bool linkExists(HANDLE link) override;
  bool readStatus(HANDLE process, HANDLE link, BYTE* record) override;

  // Scripting.
  void AddProcess(DWORD processId, const std::string& exeFile);
  void RemoveProcess(DWORD processId);
  // A status link of the process appears; returns its handle.
  HANDLE ShowLink(DWORD processId, DWORD speed = 0, DWORD received = 0, DWORD sent = 0);
  // The link disappears (its handle is never reused).
  void HideLink(HANDLE link);
  Link& link(HANDLE h) { return links.at(h); }
  void SetStatus(HANDLE h, DWORD speed, DWORD received, DWORD sent) {
    links.at(h).status = Status{speed, received, sent};
  }
  void Queue(HANDLE h, std::vector<Status> values);

  std::vector<DialupProcess> processes;
  bool snapshotFails = false;
  bool openFails = false;
  std::map<HANDLE, Link> links;

  // What was asked.
  int snapshots = 0;
  int reads = 0;
  std::set<HANDLE> openProcesses;  // handles given out and not yet closed
  int closes = 0;

 private:
  HANDLE nextLink_ = 0x40010;
  HANDLE nextProcess_ = 0x50010;
  std::map<HANDLE, DWORD> processOf_;
};

}  // namespace lumbra::sim
