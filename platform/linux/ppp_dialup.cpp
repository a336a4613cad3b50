/*
 * Answers questions about running pppd processes by tying each one to a ppp interface and reading
 * that interface's byte counters. A process id goes through statusLink, which finds the interface,
 * notes its ifindex and keeps both as a Link behind a handle. readStatus later takes that handle
 * with a process handle, checks that the link is still alive and fills the record. The scan of
 * processes is shared: snapshots refresh it, and the search for an interface falls back on it when
 * the pid files don't settle the matter.
 */
#include "platform/linux/ppp_dialup.h"

#include <algorithm>
#include <utility>

#include "platform/linux/proc_entries.h"
#include "platform/linux/proc_text.h"
#include "platform/linux/process_program.h"

namespace lumbra::linuxp {

namespace {

constexpr HANDLE kFirstHandle = 0x30010;

// A file that holds one unsigned decimal (sysfs style, newline after it).
std::optional<unsigned long long> readCounter(const std::string& path) {
  auto text = ReadSmallFile(path, kMaxPppFile);
  if (!text) return std::nullopt;
  return ParseDecimal(*text);
}

}  // namespace

PppDialup::PppDialup() : PppDialup("/proc", "/sys", "/run") {}

// proc_ is read here after the argument was moved into it, so proc_ must stay declared before
// scan_ in the class.
PppDialup::PppDialup(std::string procRoot, std::string sysRoot, std::string runRoot, BootClock clock)
    : proc_(std::move(procRoot)),
      sys_(std::move(sysRoot)),
      run_(std::move(runRoot)),
      scan_(proc_, std::move(clock)),
      handles_(kFirstHandle) {}

PppDialup::~PppDialup() = default;

std::string PppDialup::interfaceDir(const std::string& name) const { return sys_ + "/class/net/" + name; }

bool PppDialup::processRunning(DWORD processId) const { return IsDirectory(proc_ + "/" + std::to_string(processId)); }

std::optional<long long> PppDialup::ifindexOf(const std::string& name) const {
  auto v = readCounter(interfaceDir(name) + "/ifindex");
  // An index that doesn't fit a positive 32-bit int counts as unreadable, the same as a missing
  // file.
  if (!v || *v > 0x7FFFFFFFull) return std::nullopt;
  return static_cast<long long>(*v);
}

std::optional<std::vector<DialupProcess>> PppDialup::processSnapshot() { return scan_.snapshot(); }

HANDLE PppDialup::openProcess(DWORD processId) {
  if (processId == 0 || !processRunning(processId)) return 0;
  return handles_.openProcess(processId);
}

void PppDialup::closeProcess(HANDLE process) { handles_.closeProcess(process); }

std::string PppDialup::interfaceOf(DWORD processId) {
  // The pid files pppd writes.
  if (auto names = ListDirectory(run_)) {
    // A directory lists its names in no fixed order. Sorting makes the choice repeatable when
    // several files name the same process.
    std::sort(names->begin(), names->end());
    for (const auto& n : *names) {
      // "ppp.pid" has 7 characters, so a longer name has something between prefix and suffix. The
      // size test comes first because it also keeps size() - 4 from wrapping.
      if (n.size() <= 7 || n.compare(0, 3, "ppp") != 0 || n.compare(n.size() - 4, 4, ".pid") != 0) continue;
      auto text = ReadSmallFile(run_ + "/" + n, kMaxPppFile);
      if (!text) continue;
      std::string_view t = *text;
      std::size_t eol = t.find('\n');
      auto pid = ParsePid(TrimBlanks(t.substr(0, eol)));
      if (!pid || *pid != processId) continue;
      std::string_view second = eol == std::string_view::npos ? std::string_view() : TrimBlanks(t.substr(eol + 1));
      std::string name = second.empty() ? n.substr(0, n.size() - 4) : std::string(second);
      // A pid file can outlive its interface. The name is checked before it becomes part of a
      // path, and a name without a directory sends the search on to the next file.
      if (ValidInterfaceName(name) && IsDirectory(interfaceDir(name))) return name;
    }
  }
  // No pid file: the only ppp interface, while only one pppd runs.
  if (!scan_.scanned()) processSnapshot();
  if (!scan_.scanned()) return {};
  int programs = 0;
  bool ours = false;
  for (const ProcessScan::Seen& p : scan_.processes()) {
    if (!p.runsPppd) continue;
    ++programs;
    ours = ours || p.pid == processId;
  }
  if (programs != 1 || !ours) return {};
  auto nets = ListDirectory(sys_ + "/class/net");
  if (!nets) return {};
  std::string only;
  int count = 0;
  for (const auto& n : *nets) {
    if (n.compare(0, 3, "ppp") != 0 || !ValidInterfaceName(n)) continue;
    ++count;
    only = n;
  }
  return count == 1 ? only : std::string();
}

HANDLE PppDialup::statusLink(DWORD processId) {
  if (processId == 0 || !processRunning(processId)) return 0;
  std::string name = interfaceOf(processId);
  if (name.empty()) return 0;
  auto index = ifindexOf(name);
  // Asking again for an unchanged link gives the same handle. An interface made again has another
  // ifindex, so it matches no old entry and gets a new handle.
  for (auto& [h, l] : handles_.links())
    if (l.processId == processId && l.interface == name && l.ifindex == index) return h;
  // Links that have gone stay gone; forget them.
  std::erase_if(handles_.links(), [this](const auto& entry) { return !linkAlive(entry.second); });
  return handles_.addLink(Link{processId, name, index, std::nullopt});
}

bool PppDialup::linkAlive(const Link& link) const {
  if (!processRunning(link.processId) || !IsDirectory(interfaceDir(link.interface))) return false;
  // A link stored without an ifindex lives by its name alone. One stored with an ifindex is dead
  // as soon as the index differs or can't be read.
  return !link.ifindex || ifindexOf(link.interface) == link.ifindex;
}

bool PppDialup::linkExists(HANDLE link) {
  const Link* l = handles_.link(link);
  return l && linkAlive(*l);
}

bool PppDialup::readStatus(HANDLE process, HANDLE link, BYTE* record) {
  Link* found = handles_.linkOf(process, link);
  if (!found || !record || !linkAlive(*found)) return false;
  Link& l = *found;
  std::string stats = interfaceDir(l.interface) + "/statistics/";
  auto received = readCounter(stats + "rx_bytes");
  auto sent = readCounter(stats + "tx_bytes");
  // Both counters are needed before anything is written, so a failed read leaves the caller's
  // record as it was.
  if (!received || !sent) return false;
  // The speed is looked up once per link. An unknown speed is kept too, as 0, and isn't searched
  // for again. The counters are then cut to 32 bits: 5000000000 bytes become 705032704.
  if (!l.speed) l.speed = lineSpeed(l.processId);
  // The counters are 64-bit; the record keeps their low 32 bits.
  WriteDialupRecord(record, *l.speed, static_cast<DWORD>(*received), static_cast<DWORD>(*sent));
  return true;
}

}  // namespace lumbra::linuxp
