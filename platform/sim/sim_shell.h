// The simulated desktop's shell services: other copies of the program with
// their markers and posts, the shutdown privilege and system end, the
// panel and desktop windows of the shell, and the help viewer. Each records
// what it was asked, and a test sets what it answers.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/instance_bus.h"
#include "platform/core/power.h"
#include "platform/core/shell_windows.h"

namespace lumbra::sim {

class SimInstanceBus : public InstanceBus {
 public:
  MarkerClaim claimMarker(const std::string& name) override;
  void releaseMarker(const std::string& name) override;
  bool post(const std::string& name, WPARAM w, LPARAM l) override;
  void setReceiver(std::function<void(const std::string&, WPARAM, LPARAM)> receiver) override {
    receiver_ = std::move(receiver);
  }

  // Another copy's post arriving; false when this process holds no such
  // marker (it would not have reached us).
  bool Deliver(const std::string& name, WPARAM w = 0, LPARAM l = 0);

  struct Post {
    std::string name;
    WPARAM w;
    LPARAM l;
  };
  std::set<std::string> heldByPeer;  // markers another copy holds
  std::set<std::string> held;        // markers this process holds
  bool failClaims = false;
  std::vector<std::string> claims;  // every claim, in order
  std::vector<std::string> releases;
  std::vector<Post> posts;

 private:
  std::function<void(const std::string&, WPARAM, LPARAM)> receiver_;
};

class SimPower : public PowerHost {
 public:
  bool tokenAvailable() override { return tokenWorks; }
  PrivilegeChange setShutdownPrivilege(bool enable) override;
  bool requestEnd(SystemEnd how, bool force) override;

  bool tokenWorks = true;
  bool privilegePermitted = true;  // the right is granted to the process
  bool privilegeInForce = false;
  bool acceptEnd = true;
  // "enable", "disable", "PowerOff", "Reboot", "LogOff" (with " force"), in order.
  std::vector<std::string> calls;
  // The privilege in force at each end request.
  std::vector<bool> privilegeAtRequest;
};

class SimShellWindows : public ShellWindows {
 public:
  struct Role {
    bool present = true;
    bool shown = true;
  };
  bool present(ShellRole role) override { return roles[role].present; }
  bool shown(ShellRole role) override { return roles[role].present && roles[role].shown; }
  bool setShown(ShellRole role, bool shown) override;

  std::map<ShellRole, Role> roles;
  // (role, shown) for every change asked of a present role.
  std::vector<std::pair<ShellRole, bool>> changes;
};

class SimHelpViewer : public HelpViewer {
 public:
  struct Request {
    std::string helpFile;
    UINT command;
    DWORD data;
  };
  bool show(const std::string& helpFile, UINT command, DWORD data) override {
    requests.push_back({helpFile, command, data});
    return documentPresent;
  }
  std::vector<Request> requests;
  bool documentPresent = true;
};

}  // namespace lumbra::sim
