// Scripted dial-up sessions: processes, status links that appear and
// disappear, the speed and counters each link reports (set at once or queued
// one value per read), failing snapshots, opens and reads. Counts what the
// meter asked so tests can check that handles are given back.
//
// The machine's network interfaces too, each present or not, up or down,
// with its counters, and the one the default route goes out of: once a link
// other than the dial-up program's is chosen, the dial-up answers come from
// that interface, as the real service's do.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/core/dialup.h"
#include "platform/core/handle_counter.h"
#include "platform/core/network_links.h"

namespace lumbra::sim {

class SimDialup : public DialupSource, public NetworkLinks {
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

  // A network interface (loopback is never one of them).
  struct Interface {
    DWORD index = 0;  // given by AddInterface; another one when made again
    bool up = true;
    Status status;
  };

  const char* programName() const override { return link_.empty() ? "pppd" : program_.c_str(); }
  std::optional<std::vector<DialupProcess>> processSnapshot() override;
  HANDLE openProcess(DWORD processId) override;
  void closeProcess(HANDLE process) override;
  HANDLE statusLink(DWORD processId) override;
  bool linkExists(HANDLE link) override;
  bool readStatus(HANDLE process, HANDLE link, BYTE* record) override;

  // NetworkLinks.
  std::vector<std::string> interfaces() override;
  void choose(const std::string& link) override {
    link_ = link;
    choices.push_back(link);
  }
  std::string chosen() const override { return link_; }

  // Scripting.
  Interface& AddInterface(const std::string& name, DWORD speed = 0, DWORD received = 0, DWORD sent = 0);
  void RemoveInterface(const std::string& name) { netInterfaces.erase(name); }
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
  std::map<std::string, Interface> netInterfaces;
  std::string defaultRoute;  // the interface "auto" follows; empty: no route

  // What was asked.
  int snapshots = 0;
  int reads = 0;
  std::set<HANDLE> openProcesses;  // handles given out and not yet closed
  int closes = 0;
  std::vector<std::string> choices;  // every choice, in order

 private:
  // The backend's own handle ranges, apart from the core's.
  static constexpr HANDLE kFirstLinkHandle = 0x40010;
  static constexpr HANDLE kFirstProcessHandle = 0x50010;
  HandleCounter links_{kFirstLinkHandle};
  HandleCounter processHandles_{kFirstProcessHandle};
  std::map<HANDLE, DWORD> processOf_;

  // The interface meant now; null when there is none.
  const Interface* current(std::string* name = nullptr) const;
  struct InterfaceLink {
    std::string name;
    DWORD index = 0;
  };
  bool interfaceLinkAlive(const InterfaceLink& l) const;
  std::string link_;
  std::string program_;
  std::map<HANDLE, InterfaceLink> interfaceLinks_;
  DWORD nextIndex_ = 2;  // 1 is loopback's
};

}  // namespace lumbra::sim
