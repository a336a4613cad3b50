#include "platform/linux/interface_link.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/core/network_links.h"
#include "platform/core/text.h"
#include "platform/linux/proc_text.h"

namespace lumbra::linuxp {

namespace {

constexpr std::uint64_t kBitsPerMegabit = 1'000'000;
// No driver tells a speed of more megabits than this; a bigger number is garbled.
constexpr std::uint64_t kMostSpeed = std::numeric_limits<std::int32_t>::max();
// The meter's graph fills its height at speed / 8 bytes a tick, and its
// samples keep a tick's sent bytes below 10,000 (received x 10000 + sent):
// a faster line's scale would leave every column of a real link empty. The
// graph is drawn for the fastest line its samples can show.
constexpr std::uint64_t kBytesPerSampleSent = 10'000;
constexpr std::uint64_t kFastestGraphedSpeed = kBytesPerSampleSent * 8;
constexpr std::uint64_t kLoopbackType = 772;  // ARPHRD_LOOPBACK
constexpr HANDLE kFirstHandle = 0x60010;
constexpr std::size_t kMaxIndexText = 64;

std::optional<std::uint64_t> number(KeptFile& file) {
  auto text = file.read();
  if (!text) return std::nullopt;
  return ParseDecimal(*text);
}

}  // namespace

InterfaceLink::Watched::Watched(const std::string& dir)
    : operstate(dir + "/operstate"),
      carrier(dir + "/carrier"),
      received(dir + "/statistics/rx_bytes"),
      sent(dir + "/statistics/tx_bytes"),
      speed(dir + "/speed") {}

InterfaceLink::InterfaceLink(std::string sysRoot, std::string procRoot, bool watchRoutes)
    : sys_(std::move(sysRoot)), proc_(std::move(procRoot)), watchRoutes_(watchRoutes), handles_(kFirstHandle) {}

InterfaceLink::~InterfaceLink() = default;

DWORD InterfaceLink::SpeedFromText(std::string_view text) {
  // Drivers that know no speed give -1, or refuse the read.
  auto megabits = ParseDecimal(text, kMostSpeed);
  if (!megabits || *megabits == 0) return 0;
  return static_cast<DWORD>(std::min(*megabits * kBitsPerMegabit, kFastestGraphedSpeed));
}

void InterfaceLink::watch(const std::string& link) {
  link_ = link;
  // The routing notices are listened for only while they matter.
  if (link_ != kDialupLinkAuto) {
    route_.reset();
  } else if (!route_) {
    route_ = std::make_unique<DefaultRoute>(proc_, watchRoutes_);
  }
}

std::string InterfaceLink::current() {
  std::string name = link_ == kDialupLinkAuto ? (route_ ? route_->interface() : std::string()) : link_;
  return ValidInterfaceName(name) ? name : std::string();
}

InterfaceLink::Watched& InterfaceLink::files(const std::string& name) {
  if (!watched_ || watched_->name != name) {
    watched_ = std::make_unique<Watched>(sys_ + "/class/net/" + name);
    watched_->name = name;
    watched_->index.reset();
  }
  return *watched_;
}

std::optional<DWORD> InterfaceLink::indexOf(const std::string& name) {
  std::optional<DWORD> index;
  auto text = ReadSmallFile(sys_ + "/class/net/" + name + "/ifindex", kMaxIndexText);
  if (auto v = text ? ParseDecimal(*text, std::numeric_limits<DWORD>::max()) : std::nullopt; v && *v != 0)
    index = static_cast<DWORD>(*v);
  // Another interface (or none): the files kept belong to the one before.
  if (watched_ && watched_->name == name && watched_->index != index) watched_.reset();
  files(name).index = index;
  return index;
}

bool InterfaceLink::carrying(const std::string& name) {
  Watched& w = files(name);
  auto state = w.operstate.read();
  if (!state) return false;
  const std::string_view s = TrimBlanks(*state);
  if (s == "up") return true;
  // Tunnels and the like know no operational state; their carrier tells.
  return s == "unknown" && number(w.carrier) == 1u;
}

std::optional<std::vector<DialupProcess>> InterfaceLink::processSnapshot() {
  std::vector<DialupProcess> list;
  const std::string name = current();
  program_ = AsciiLowered(name);
  if (name.empty()) return list;
  if (auto index = indexOf(name)) list.push_back(DialupProcess{*index, name});
  return list;
}

HANDLE InterfaceLink::openProcess(DWORD processId) {
  const std::string name = current();
  if (name.empty() || indexOf(name) != processId) return 0;
  return handles_.openProcess(processId);
}

void InterfaceLink::closeProcess(HANDLE process) { handles_.closeProcess(process); }

HANDLE InterfaceLink::statusLink(DWORD processId) {
  const std::string name = current();
  if (name.empty() || indexOf(name) != processId || !carrying(name)) return 0;
  // Links that have gone stay gone; forget them.
  std::erase_if(handles_.links(), [this](const auto& entry) { return !alive(entry.second); });
  for (auto& [h, l] : handles_.links())
    if (l.name == name && l.processId == processId) return h;
  return handles_.addLink(Link{name, processId, std::nullopt});
}

// Still the interface meant, the same one, and carrying.
bool InterfaceLink::alive(const Link& link) {
  return current() == link.name && indexOf(link.name) == link.processId && carrying(link.name);
}

bool InterfaceLink::linkExists(HANDLE link) {
  const Link* l = handles_.link(link);
  return l && alive(*l);
}

bool InterfaceLink::readStatus(HANDLE process, HANDLE link, BYTE* record) {
  Link* found = handles_.linkOf(process, link);
  if (!found || !record || !alive(*found)) return false;
  Link& l = *found;
  Watched& w = files(l.name);
  auto received = number(w.received);
  auto sent = number(w.sent);
  if (!received || !sent) return false;
  if (!l.speed) {
    auto text = w.speed.read();
    l.speed = text ? SpeedFromText(TrimBlanks(*text)) : 0;
  }
  // The counters are 64-bit; the record keeps their low 32 bits.
  WriteDialupRecord(record, *l.speed, static_cast<DWORD>(*received), static_cast<DWORD>(*sent));
  return true;
}

std::vector<std::string> InterfaceLink::interfaces() const {
  std::vector<std::string> names;
  const std::string dir = sys_ + "/class/net";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (!ValidInterfaceName(n)) continue;
    auto type = ReadSmallFile(dir + "/" + n + "/type", 64);
    if (!type || ParseDecimal(*type) == kLoopbackType) continue;
    names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace lumbra::linuxp
