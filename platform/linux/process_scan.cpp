#include "platform/linux/process_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/linux/proc_entries.h"
#include "platform/linux/proc_text.h"

namespace lumbra::linuxp {

ProcessScan::ProcessScan(std::string procRoot, BootClock clock)
    : proc_(std::move(procRoot)),
      clock_(std::move(clock)),
      ticksPerSecond_(::sysconf(_SC_CLK_TCK)),
      programs_(proc_),
      loadavg_(proc_ + "/loadavg") {}

ProcessScan::~ProcessScan() {
  closeProcessDirectory();
  for (Seen& process : seen_) forget(process);
}

std::chrono::nanoseconds ProcessScan::BootTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

std::optional<std::vector<DialupProcess>> ProcessScan::snapshot() {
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

void ProcessScan::lookAtThoseDue(std::chrono::nanoseconds now) {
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

std::optional<ProcessScan::Listing> ProcessScan::listProcesses(std::chrono::nanoseconds now) {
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

bool ProcessScan::openProcessDirectory() {
  if (procFd_ >= 0) return true;
  procFd_ = ::open(proc_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (procFd_ < 0) return false;
  // Positions stand for pids only in a process directory of our own pid
  // namespace, the one /proc/loadavg's newest pid counts in.
  struct statfs fs {};
  std::array<char, 16> self;
  const ssize_t n = ::readlinkat(procFd_, "self", self.data(), self.size());
  seekable_ = ::fstatfs(procFd_, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC && n > 0 &&
              ParsePid(std::string_view(self.data(), static_cast<std::size_t>(n))) == static_cast<DWORD>(::getpid());
  entryBuffer_.resize(32 * 1024);
  return true;
}

void ProcessScan::closeProcessDirectory() {
  if (procFd_ >= 0) ::close(procFd_);
  procFd_ = -1;
  pidOffset_.reset();
}

std::optional<ProcessScan::Listing> ProcessScan::listAll() {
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
      if (auto pid = ParsePid(e->d_name)) {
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
std::optional<ProcessScan::Listing> ProcessScan::listFrom(DWORD from, DWORD to) {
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
      auto pid = ParsePid(e->d_name);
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
std::optional<DWORD> ProcessScan::newestPid() {
  auto text = loadavg_.read();
  if (!text) return std::nullopt;
  std::string_view t = TrimBlanks(*text);
  const std::size_t blank = t.rfind(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  return ParsePid(t.substr(blank + 1));
}

// Carries the known processes over to the new list with their verdicts,
// dropping those the listing covers but no longer shows; a new pid, or a
// pid used again, comes in due for a look.
void ProcessScan::followListing(const Listing& listing, std::chrono::nanoseconds now) {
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
ProcessScan::Seen ProcessScan::newcomer(const Listed& entry, bool whole, std::chrono::nanoseconds now) const {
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

void ProcessScan::lookAt(Seen& process, std::chrono::nanoseconds now) {
  auto program = programs_.programOf(process.pid, process.commandLine, procFd_);
  if (!program) {
    process.ended = true;
    return;
  }
  // The name is lowered (to tell pppd) only when it has changed.
  if (*program != process.program) {
    process.program = std::move(*program);
    process.runsPppd = RunsPppd(process.program);
  }
  // One that runs pppd is looked at on every scan: it must not be offered
  // once it has ended, nor after an exec to something else.
  if (process.runsPppd) {
    process.lookAgain = now;
    return;
  }
  if (now < process.youngUntil) {
    // The next of the ages it is looked at, while it is young at that age.
    const std::chrono::nanoseconds born = process.youngUntil - kYoungFor;
    std::chrono::nanoseconds age = kFirstYoungStep;
    while (age < kYoungFor && born + age - kLookSlack <= now) age *= 2;
    if (age < kYoungFor) {
      process.lookAgain = born + age - kLookSlack;
      return;
    }
  }
  process.lookAgain = now + kLookAgainAfter + std::chrono::nanoseconds(kLookSpread) * (process.pid % 16) / 16;
}

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks
// after boot. The second field, the command name in parentheses, may hold
// blanks and parentheses itself, so fields are counted after its last ')'.
std::optional<std::uint64_t> ProcessScan::startTicks(DWORD processId) const {
  constexpr int kFieldsAfterName = 22 - 3;
  auto text = ReadSmallFile(proc_ + "/" + std::to_string(processId) + "/stat", kMaxPppFile);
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

void ProcessScan::forget(Seen& process) { programs_.forget(process.commandLine); }

}  // namespace lumbra::linuxp
