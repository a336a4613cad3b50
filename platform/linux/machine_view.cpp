/*
 * Fills a read-only registry tree once, during construction, from one of two sources.
 * loadMachineFile goes first and supplies the whole tree; only when it returns false does
 * loadFacts write the owner and product id found on the system. The two sources are never mixed.
 */
#include "platform/linux/machine_view.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/kernel/regedit4.h"
#include "platform/linux/proc_system_facts.h"
#include "platform/linux/proc_text.h"
#include "platform/linux/settings_files.h"

namespace lumbra::linuxp {

namespace {

constexpr std::size_t kMaxMachineFile = 16 * 1024 * 1024;

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be negative
// and refused. An empty string passes, so callers test for that themselves.
bool printable(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

std::optional<std::string> gecos() {
  auto pw = LookupPasswd(geteuid());
  if (!pw) return std::nullopt;
  return pw->gecos;
}

}  // namespace

MachineView::MachineView() : MachineView(Sources{}) {}

MachineView::MachineView(Sources sources) : TreeRegistryStore(/*readOnly=*/true) {
  if (!loadMachineFile(sources.machineFile)) loadFacts(sources);
}

bool MachineView::loadMachineFile(const std::string& path) {
  if (path.empty()) return false;
  std::vector<std::uint8_t> bytes;
  const SettingsRead read = ReadSettingsFile(path, kMaxMachineFile, bytes);
  // A missing file is an ordinary case: nothing is reported and loadError_ stays empty.
  if (read == SettingsRead::Missing) return false;
  if (read == SettingsRead::Unreadable) {
    loadError_ = "can't read " + path + ": " + std::strerror(errno);
  } else if (read != SettingsRead::Done) {
    loadError_ = path + " " + SettingsReadProblem(read);
  } else {
    try {
      // The parser may throw; fromFile_ is set only after it has returned.
      tree() = ParseRegedit4(std::string(bytes.begin(), bytes.end()), "HKEY_LOCAL_MACHINE");
      fromFile_ = true;
      return true;
    } catch (const Regedit4Error& e) {
      loadError_ = path + " " + e.what();
    }
  }
  std::fprintf(stderr, "lumbra: %s\nlumbra: the machine registration is taken from the system instead\n",
               loadError_.c_str());
  tree().clear();
  return false;
}

void MachineView::loadFacts(const Sources& s) {
  // The full name is the GECOS field up to its first comma (office, phone
  // and the like follow).
  std::optional<std::string> owner = s.gecos ? s.gecos() : gecos();
  if (owner) {
    *owner = std::string(TrimBlanks(std::string_view(*owner).substr(0, owner->find(','))));
    // "Full Name,Room 4" gives "Full Name", and text without a comma is taken whole. ",Room 4"
    // leaves nothing, so the value is dropped.
    if (owner->empty() || !printable(*owner)) owner.reset();
  }
  std::optional<std::string> productId = ReadSmallFile(s.machineIdFile, 4096);
  if (productId) {
    *productId = std::string(TrimBlanks(*productId));
    if (productId->empty() || !printable(*productId)) productId.reset();
  }
  for (const char* key :
       {"Software\\Microsoft\\Windows\\CurrentVersion", "Software\\Microsoft\\Windows NT\\CurrentVersion"}) {
    // Both keys are created even when neither fact was found; only their values are then absent.
    auto& k = tree().create(key);
    if (owner) k.setValue("RegisteredOwner", RegString(*owner));
    if (productId) k.setValue("ProductID", RegString(*productId));
  }
}

}  // namespace lumbra::linuxp
