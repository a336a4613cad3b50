// HKEY_LOCAL_MACHINE as a read-only view. An administrator's machine file
// (REGEDIT4, keys under HKEY_LOCAL_MACHINE; by default
// /etc/lumbra/machine.reg) is the whole view when it exists. Otherwise the
// view holds the machine's registration facts under both
// "Software\Microsoft\Windows\CurrentVersion" and
// "Software\Microsoft\Windows NT\CurrentVersion":
//   "RegisteredOwner"        the user's full name (password database, GECOS
//                            up to its first comma); absent when none
//   "ProductID"              the contents of /etc/machine-id; absent when none
//   "RegisteredOrganization" absent
// A machine file that can't be read is reported once on stderr and the facts
// are used instead. Everything is read once, at construction.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/kernel/registry_store.h"

namespace lumbra::linuxp {

class MachineView : public TreeRegistryStore {
 public:
  struct Sources {
    std::string machineFile = "/etc/lumbra/machine.reg";
    std::string machineIdFile = "/etc/machine-id";
    // Stand-in for the password database's GECOS field of the effective
    // user; empty: the real one.
    std::function<std::optional<std::string>()> gecos;
  };

  MachineView();
  explicit MachineView(Sources sources);

  bool fromMachineFile() const { return fromFile_; }
  // Why the machine file was not used (empty when it was, or didn't exist).
  const std::string& loadError() const { return loadError_; }

 private:
  bool loadMachineFile(const std::string& path);
  void loadFacts(const Sources& s);

  bool fromFile_ = false;
  std::string loadError_;
};

}  // namespace lumbra::linuxp
