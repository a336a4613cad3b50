#include "platform/linux/ppp_dialup.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/core/text.h"
#include "platform/linux/proc_text.h"

namespace lumbra::linuxp {

namespace {

constexpr const char* kProgram = "pppd";
constexpr HANDLE kFirstHandle = 0x30010;
// Nothing we read is anywhere near this; a bigger file is not what we expect.
constexpr std::size_t kMaxFile = 64 * 1024;

// A link's target; on failure errno tells why.
std::optional<std::string> readLink(const std::string& path) {
  std::array<char, 4096> buf;
  ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
  if (n < 0) return std::nullopt;
  if (n == 0 || static_cast<std::size_t>(n) >= buf.size()) {
    errno = ENAMETOOLONG;  // empty or cut short: no usable name either way
    return std::nullopt;
  }
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

bool isLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in a directory; nullopt when it can't be read.
std::optional<std::vector<std::string>> listDir(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  ::closedir(d);
  return names;
}

// A file that holds one unsigned decimal (sysfs style, newline after it).
std::optional<unsigned long long> readCounter(const std::string& path) {
  auto text = ReadSmallFile(path, kMaxFile);
  if (!text) return std::nullopt;
  return ParseDecimal(*text);
}

std::optional<DWORD> parsePid(std::string_view s) {
  auto v = ParseDecimal(s, 0xFFFFFFFFu);
  if (!v || *v == 0) return std::nullopt;
  return static_cast<DWORD>(*v);
}

DWORD baudOf(speed_t s) {
  static const std::pair<speed_t, DWORD> table[] = {
      {B50, 50},           {B75, 75},     {B110, 110},   {B134, 134},     {B150, 150},
      {B200, 200},         {B300, 300},   {B600, 600},   {B1200, 1200},   {B1800, 1800},
      {B2400, 2400},       {B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400},
#ifdef B57600
      {B57600, 57600},
#endif
#ifdef B115200
      {B115200, 115200},
#endif
#ifdef B230400
      {B230400, 230400},
#endif
#ifdef B460800
      {B460800, 460800},
#endif
#ifdef B500000
      {B500000, 500000},
#endif
#ifdef B576000
      {B576000, 576000},
#endif
#ifdef B921600
      {B921600, 921600},
#endif
#ifdef B1000000
      {B1000000, 1000000},
#endif
#ifdef B1152000
      {B1152000, 1152000},
#endif
#ifdef B1500000
      {B1500000, 1500000},
#endif
#ifdef B2000000
      {B2000000, 2000000},
#endif
#ifdef B2500000
      {B2500000, 2500000},
#endif
#ifdef B3000000
      {B3000000, 3000000},
#endif
#ifdef B3500000
      {B3500000, 3500000},
#endif
#ifdef B4000000
      {B4000000, 4000000},
#endif
  };
  for (auto& [code, rate] : table)
    if (code == s) return rate;
  return 0;
}

// The baud rate of a serial line, looked at through a descriptor of our own.
DWORD ttySpeed(const std::string& device) {
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  DWORD rate = 0;
  termios t{};
  if (::isatty(fd) && ::tcgetattr(fd, &t) == 0) rate = baudOf(::cfgetospeed(&t));
  ::close(fd);
  return rate;
}

}  // namespace

PppDialup::PppDialup() : PppDialup("/proc", "/sys", "/run") {}

PppDialup::PppDialup(std::string procRoot, std::string sysRoot, std::string runRoot, BootClock clock)
    : proc_(std::move(procRoot)),
      sys_(std::move(sysRoot)),
      run_(std::move(runRoot)),
      clock_(std::move(clock)),
      ticksPerSecond_(::sysconf(_SC_CLK_TCK)),
      handles_(kFirstHandle),
      loadavg_(proc_ + "/loadavg") {}

PppDialup::~PppDialup() {
  closeProcessDirectory();
  for (Seen& process : seen_) forget(process);
}

std::chrono::nanoseconds PppDialup::BootTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

namespace {

// The program a command line names (its first argument), read from a kept
// descriptor; empty when the process has none (gone, or a zombie).
std::string FirstArgument(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()));
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.find('\0') != std::string::npos || text.size() > kMaxFile) break;
  }
  return text.substr(0, text.find('\0'));
}

}  // namespace

std::string PppDialup::interfaceDir(const std::string& name) const { return sys_ + "/class/net/" + name; }

bool PppDialup::processRunning(DWORD processId) const { return isDirectory(proc_ + "/" + std::to_string(processId)); }

std::optional<long long> PppDialup::ifindexOf(const std::string& name) const {
  auto v = readCounter(interfaceDir(name) + "/ifindex");
  if (!v || *v > 0x7FFFFFFFull) return std::nullopt;
  return static_cast<long long>(*v);
}

std::vector<std::string> PppDialup::commandLine(DWORD processId) const {
  std::vector<std::string> args;
  auto text = ReadSmallFile(proc_ + "/" + std::to_string(processId) + "/cmdline", kMaxFile);
  if (!text) return args;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\0', start);
    if (end == std::string::npos) end = text->size();
    args.emplace_back(*text, start, end - start);
    start = end + 1;
  }
  return args;
}

std::optional<std::vector<DialupProcess>> PppDialup::processSnapshot() {
  const std::chrono::nanoseconds now = clock_();
  auto listing = listProcesses(now);
  scanned_ = listing.has_value();
  if (!listing) return std::nullopt;
  followListing(*listing, now);
  lookAtThoseDue(now);
  std::vector<DialupProcess> list;
  list.reserve(seen_.size());
  for (const Seen& process : seen_)
    if (!process.program.empty()) list.push_back(DialupProcess{process.pid, process.program});
  return list;
}

void PppDialup::lookAtThoseDue(std::chrono::nanoseconds now) {
  bool ended = false;
  for (Seen& process : seen_) {
    if (process.lookAgain > now) continue;
    lookAt(process, now);
    ended = ended || process.ended;
  }
  if (!ended) return;
  std::erase_if(seen_, [this](Seen& process) {
    if (process.ended) forget(process);
    return process.ended;
  });
}

std::optional<PppDialup::Listing> PppDialup::listProcesses(std::chrono::nanoseconds now) {
  // Read before listing: a pid handed out after it is listed now or next
  // time. A fork under way has its pid before its entry, so the pids listed
  // are those handed out since the scan before the last one.
  const std::optional<DWORD> newest = newestPid();
  std::optional<Listing> listing;
  const bool inOrder = newest && newest_ && newestBefore_ && *newestBefore_ <= *newest_ && *newest_ <= *newest;
  if (pidOffset_ && inOrder && now < nextListAll_) {
    if (*newest == *newestBefore_) {
      listing = Listing{{}, 1, 0, false};  // no pid handed out: nothing to list
    } else {
      listing = listFrom(*newestBefore_ + 1, *newest);
    }
  }
  if (!listing) {
    listing = listAll();
    nextListAll_ = now + kListAllEvery;
  }
  newestBefore_ = listing && newest_ ? newest_ : std::optional<DWORD>();
  newest_ = listing ? newest : std::nullopt;
  if (!newestBefore_) newestBefore_ = newest_;
  return listing;
}

bool PppDialup::openProcessDirectory() {
  if (procFd_ >= 0) return true;
  procFd_ = ::open(proc_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (procFd_ < 0) return false;
  // Positions stand for pids only in a process directory of our own pid
  // namespace, the one /proc/loadavg's newest pid counts in.
  struct statfs fs {};
  std::array<char, 16> self;
  const ssize_t n = ::readlinkat(procFd_, "self", self.data(), self.size());
  seekable_ = ::fstatfs(procFd_, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC && n > 0 &&
              parsePid(std::string_view(self.data(), static_cast<std::size_t>(n))) == static_cast<DWORD>(::getpid());
  entryBuffer_.resize(32 * 1024);
  return true;
}

void PppDialup::closeProcessDirectory() {
  if (procFd_ >= 0) ::close(procFd_);
  procFd_ = -1;
  pidOffset_.reset();
}

std::optional<PppDialup::Listing> PppDialup::listAll() {
  if (!openProcessDirectory()) return std::nullopt;
  Listing listing{{}, 0, kLastPid, true};
  listing.entries.reserve(seen_.size() + 16);
  if (::lseek(procFd_, 0, SEEK_SET) != 0) {
    closeProcessDirectory();
    return std::nullopt;
  }
  // Each entry's end position is where the next one starts; for every pid
  // that follows another entry, that less the pid is the offset sought.
  std::optional<off_t> offset;
  bool agree = seekable_;
  bool complete = true;
  std::optional<off_t> endOfPrevious;
  for (;;) {
    const ssize_t n = ::getdents64(procFd_, entryBuffer_.data(), entryBuffer_.size());
    if (n < 0) {
      // What was listed stands, as with a fresh listing that fails midway;
      // the directory is opened afresh next time.
      closeProcessDirectory();
      complete = agree = false;
      break;
    }
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(entryBuffer_.data() + at);
      at += e->d_reclen;
      if (auto pid = parsePid(e->d_name)) {
        if (!listing.entries.empty() && listing.entries.back().pid >= *pid) agree = false;
        if (endOfPrevious && (!offset || *offset == *endOfPrevious - *pid)) {
          offset = *endOfPrevious - *pid;
        } else {
          agree = false;
        }
        listing.entries.push_back(Listed{*pid, static_cast<unsigned long long>(e->d_ino)});
      }
      endOfPrevious = e->d_off;
    }
  }
  auto byPid = [](const Listed& a, const Listed& b) { return a.pid < b.pid; };
  if (!std::is_sorted(listing.entries.begin(), listing.entries.end(), byPid))
    std::sort(listing.entries.begin(), listing.entries.end(), byPid);
  if (!complete) listing.to = listing.entries.empty() ? 0 : listing.entries.back().pid;
  if (agree && offset && listing.entries.size() >= 2) {
    pidOffset_ = offset;
  } else {
    pidOffset_.reset();
  }
  return listing;
}

// The processes whose pids are from `from` on, read in small steps until
// one beyond `to` shows; nullopt when the directory does not answer as the
// offset says it should.
std::optional<PppDialup::Listing> PppDialup::listFrom(DWORD from, DWORD to) {
  constexpr std::size_t kStep = 2048;
  Listing listing{{}, from, kLastPid, false};
  if (::lseek(procFd_, *pidOffset_ + static_cast<off_t>(from), SEEK_SET) < 0) {
    closeProcessDirectory();
    return std::nullopt;
  }
  for (;;) {
    const ssize_t n = ::getdents64(procFd_, entryBuffer_.data(), kStep);
    if (n < 0) {
      closeProcessDirectory();
      return std::nullopt;
    }
    if (n == 0) return listing;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(entryBuffer_.data() + at);
      at += e->d_reclen;
      auto pid = parsePid(e->d_name);
      if (!pid || *pid < from || (!listing.entries.empty() && listing.entries.back().pid >= *pid)) {
        pidOffset_.reset();
        return std::nullopt;
      }
      listing.entries.push_back(Listed{*pid, static_cast<unsigned long long>(e->d_ino)});
    }
    if (listing.entries.back().pid > to) {
      listing.to = listing.entries.back().pid;
      return listing;
    }
  }
}

// The pid handed out last: the fifth field of /proc/loadavg.
std::optional<DWORD> PppDialup::newestPid() {
  auto text = loadavg_.read();
  if (!text) return std::nullopt;
  std::string_view t = TrimBlanks(*text);
  const std::size_t blank = t.rfind(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  return parsePid(t.substr(blank + 1));
}

// Carries the known processes over to the new list with their verdicts,
// dropping those the listing covers but no longer shows; a new pid, or a
// pid used again, comes in due for a look.
void PppDialup::followListing(const Listing& listing, std::chrono::nanoseconds now) {
  if (listing.from > listing.to) return;
  std::vector<Seen> next;
  next.reserve(seen_.size() + listing.entries.size());
  auto known = seen_.begin();
  for (; known != seen_.end() && known->pid < listing.from; ++known) next.push_back(std::move(*known));
  for (const Listed& entry : listing.entries) {
    for (; known != seen_.end() && known->pid < entry.pid; ++known) forget(*known);
    if (known != seen_.end() && known->pid == entry.pid) {
      Seen& before = *known++;
      if (before.inode == entry.inode) {
        next.push_back(std::move(before));
        continue;
      }
      // Another /proc entry under the pid: the same process when it
      // started at the same time (its entry was only made anew).
      if (before.startTicks && startTicks(entry.pid) == before.startTicks) {
        next.push_back(std::move(before));
        next.back().inode = entry.inode;
        continue;
      }
      forget(before);
    }
    next.push_back(newcomer(entry, listing.whole, now));
  }
  for (; known != seen_.end() && known->pid <= listing.to; ++known) forget(*known);
  for (; known != seen_.end(); ++known) next.push_back(std::move(*known));
  seen_ = std::move(next);
}

// A process first listed. Whole listings show processes of any age, whose
// start time tells how long they stay young; one found among the pids
// handed out since the scan before last is young anyway.
PppDialup::Seen PppDialup::newcomer(const Listed& entry, bool whole, std::chrono::nanoseconds now) const {
  Seen process{entry.pid, entry.inode};
  if (!whole) {
    process.youngUntil = now + kYoungFor;
    return process;
  }
  process.startTicks = startTicks(entry.pid);
  if (process.startTicks && ticksPerSecond_ > 0) {
    // In whole ticks before the conversion: no start time read can overflow it.
    const auto tick = std::chrono::nanoseconds(std::chrono::seconds(1)) / ticksPerSecond_;
    const auto youngTicks = static_cast<std::uint64_t>(kYoungFor / tick);
    const auto maxTicks = static_cast<std::uint64_t>(std::chrono::nanoseconds::max() / tick) - youngTicks;
    process.youngUntil = tick * static_cast<std::int64_t>(std::min(*process.startTicks, maxTicks) + youngTicks);
  }
  return process;
}

void PppDialup::lookAt(Seen& process, std::chrono::nanoseconds now) {
  auto program = programOf(process);
  if (!program) {
    process.ended = true;
    return;
  }
  process.program = std::move(*program);
  // One that runs pppd is looked at on every scan: it must not be offered
  // once it has ended, nor after an exec to something else.
  const bool searched = AsciiLowered(process.program).find(kProgram) != std::string::npos;
  process.lookAgain = searched || now < process.youngUntil
                          ? now
                          : now + kLookAgainAfter + std::chrono::nanoseconds(kLookSpread) * (process.pid % 16) / 16;
}

// What the process runs now: empty when nothing (a kernel thread, a
// zombie), nullopt when the process has ended.
std::optional<std::string> PppDialup::programOf(Seen& process) {
  constexpr std::size_t kMostCommandLinesKept = 512;
  if (process.commandLine >= 0) {
    std::string program = FirstArgument(process.commandLine);
    // Nothing there: the process has ended (or is a zombie); its line is
    // let go, and the next look tells which.
    if (program.empty()) forget(process);
    return program;
  }
  const std::string base = proc_ + "/" + std::to_string(process.pid);
  auto link = readLink(base + "/exe");
  if (link) return *link;
  const int why = errno;
  if (why == ENOENT) {
    // A link that leads nowhere: a kernel thread (or a zombie), which has
    // no command line either.
    if (isLink(base + "/exe")) return std::string();
    if (!isDirectory(base)) return std::nullopt;
  }
  if ((why == EACCES || why == EPERM) && commandLinesKept_ < kMostCommandLinesKept) {
    // Somebody else's process: its command line names the program.
    process.commandLine = ::open((base + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (process.commandLine < 0) return std::string();
    ++commandLinesKept_;
    return FirstArgument(process.commandLine);
  }
  // A tree without links (or too many kept): the command line, read afresh.
  auto args = commandLine(process.pid);
  return args.empty() ? std::string() : args.front();
}

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks
// after boot. The second field, the command name in parentheses, may hold
// blanks and parentheses itself, so fields are counted after its last ')'.
std::optional<std::uint64_t> PppDialup::startTicks(DWORD processId) const {
  constexpr int kFieldsAfterName = 22 - 3;
  auto text = ReadSmallFile(proc_ + "/" + std::to_string(processId) + "/stat", kMaxFile);
  if (!text) return std::nullopt;
  std::size_t at = text->rfind(')');
  if (at == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(*text).substr(at + 1);
  for (int field = 0;; ++field) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::size_t end = std::min(rest.find(' '), rest.size());
    if (field == kFieldsAfterName) {
      return ParseDecimal(rest.substr(0, end));
    }
    if (end == rest.size()) return std::nullopt;
    rest.remove_prefix(end);
  }
}

void PppDialup::forget(Seen& process) {
  if (process.commandLine < 0) return;
  ::close(process.commandLine);
  process.commandLine = -1;
  --commandLinesKept_;
}

HANDLE PppDialup::openProcess(DWORD processId) {
  if (processId == 0 || !processRunning(processId)) return 0;
  return handles_.openProcess(processId);
}

void PppDialup::closeProcess(HANDLE process) { handles_.closeProcess(process); }

std::string PppDialup::interfaceOf(DWORD processId) {
  // The pid files pppd writes.
  if (auto names = listDir(run_)) {
    std::sort(names->begin(), names->end());
    for (const auto& n : *names) {
      if (n.size() <= 7 || n.compare(0, 3, "ppp") != 0 || n.compare(n.size() - 4, 4, ".pid") != 0) continue;
      auto text = ReadSmallFile(run_ + "/" + n, kMaxFile);
      if (!text) continue;
      std::string_view t = *text;
      std::size_t eol = t.find('\n');
      auto pid = parsePid(TrimBlanks(t.substr(0, eol)));
      if (!pid || *pid != processId) continue;
      std::string_view second = eol == std::string_view::npos ? std::string_view() : TrimBlanks(t.substr(eol + 1));
      std::string name = second.empty() ? n.substr(0, n.size() - 4) : std::string(second);
      if (ValidInterfaceName(name) && isDirectory(interfaceDir(name))) return name;
    }
  }
  // No pid file: the only ppp interface, while only one pppd runs.
  if (!scanned_) processSnapshot();
  if (!scanned_) return {};
  int programs = 0;
  bool ours = false;
  for (const Seen& p : seen_) {
    if (AsciiLowered(p.program).find(kProgram) == std::string::npos) continue;
    ++programs;
    ours = ours || p.pid == processId;
  }
  if (programs != 1 || !ours) return {};
  auto nets = listDir(sys_ + "/class/net");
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
  for (auto& [h, l] : handles_.links())
    if (l.processId == processId && l.interface == name && l.ifindex == index) return h;
  // Links that have gone stay gone; forget them.
  std::erase_if(handles_.links(), [this](const auto& entry) { return !linkAlive(entry.second); });
  return handles_.addLink(Link{processId, name, index, std::nullopt});
}

bool PppDialup::linkAlive(const Link& link) const {
  if (!processRunning(link.processId) || !isDirectory(interfaceDir(link.interface))) return false;
  return !link.ifindex || ifindexOf(link.interface) == link.ifindex;
}

bool PppDialup::linkExists(HANDLE link) {
  const Link* l = handles_.link(link);
  return l && linkAlive(*l);
}

DWORD PppDialup::lineSpeed(DWORD processId) const {
  std::string fdDir = proc_ + "/" + std::to_string(processId) + "/fd";
  if (auto names = listDir(fdDir)) {
    std::vector<unsigned long> fds;
    for (const auto& n : *names)
      if (auto v = ParseDecimal(n)) fds.push_back(static_cast<unsigned long>(*v));
    std::sort(fds.begin(), fds.end());
    for (unsigned long fd : fds) {
      auto target = readLink(fdDir + "/" + std::to_string(fd));
      // /dev/tty alone is the controlling terminal, not a line.
      if (!target || target->size() <= 8 || target->compare(0, 8, "/dev/tty") != 0) continue;
      if (DWORD rate = ttySpeed(*target)) return rate;
    }
  }
  auto args = commandLine(processId);
  if (args.size() < 2) return 0;
  return SpeedFromArguments(std::vector<std::string>(args.begin() + 1, args.end()));
}

DWORD PppDialup::SpeedFromArguments(const std::vector<std::string>& args) {
  static const DWORD rates[] = {300,     600,     1200,    1800,    2400,    4800,    9600,    19200,
                                38400,   57600,   115200,  230400,  460800,  500000,  576000,  921600,
                                1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};
  // pppd options whose value could be a bare number.
  static const char* valued[] = {"mru",
                                 "mtu",
                                 "mrru",
                                 "unit",
                                 "idle",
                                 "holdoff",
                                 "maxfail",
                                 "maxconnect",
                                 "connect-delay",
                                 "lcp-echo-interval",
                                 "lcp-echo-failure",
                                 "lcp-restart",
                                 "lcp-max-configure",
                                 "lcp-max-failure",
                                 "lcp-max-terminate",
                                 "ipcp-restart",
                                 "ipcp-max-configure",
                                 "ipcp-max-failure",
                                 "ipcp-max-terminate",
                                 "ipv6cp-restart",
                                 "ipv6cp-max-configure",
                                 "ipv6cp-max-failure",
                                 "ipv6cp-max-terminate",
                                 "pap-restart",
                                 "pap-max-authreq",
                                 "pap-timeout",
                                 "chap-restart",
                                 "chap-max-challenge",
                                 "chap-interval",
                                 "eap-restart",
                                 "eap-max-rreq",
                                 "eap-timeout",
                                 "eap-max-sreq",
                                 "eap-interval",
                                 "kdebug",
                                 "asyncmap",
                                 "escape",
                                 "bsdcomp",
                                 "deflate",
                                 "vj-max-slots",
                                 "ipparam",
                                 "remotenumber",
                                 "linkname",
                                 "logfd",
                                 "user",
                                 "password",
                                 "remotename",
                                 "name",
                                 "call",
                                 "file",
                                 "plugin",
                                 "ifname",
                                 "active-filter",
                                 "pass-filter",
                                 "netmask",
                                 "ms-dns",
                                 "ms-wins",
                                 "domain",
                                 "connect",
                                 "disconnect",
                                 "init",
                                 "welcome",
                                 "pty",
                                 "socket",
                                 "record",
                                 "logfile",
                                 "ip-up-script",
                                 "ip-down-script",
                                 "ipv6-up-script",
                                 "ipv6-down-script"};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 7) continue;
    if (i > 0 && std::any_of(std::begin(valued), std::end(valued), [&](const char* o) { return args[i - 1] == o; }))
      continue;
    auto v = ParseDecimal(a, 0xFFFFFFFFu);
    if (v && std::find(std::begin(rates), std::end(rates), *v) != std::end(rates)) return static_cast<DWORD>(*v);
  }
  return 0;
}

bool PppDialup::readStatus(HANDLE process, HANDLE link, BYTE* record) {
  Link* found = handles_.linkOf(process, link);
  if (!found || !record || !linkAlive(*found)) return false;
  Link& l = *found;
  std::string stats = interfaceDir(l.interface) + "/statistics/";
  auto received = readCounter(stats + "rx_bytes");
  auto sent = readCounter(stats + "tx_bytes");
  if (!received || !sent) return false;
  if (!l.speed) l.speed = lineSpeed(l.processId);
  // The counters are 64-bit; the record keeps their low 32 bits.
  WriteDialupRecord(record, *l.speed, static_cast<DWORD>(*received), static_cast<DWORD>(*sent));
  return true;
}

}  // namespace lumbra::linuxp
