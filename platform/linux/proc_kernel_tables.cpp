#include "platform/linux/proc_kernel_tables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "platform/linux/monotonic.h"
#include "platform/linux/proc_text.h"

namespace lumbra::linuxp {

namespace {

// The whole of a one-number file such as threads-max.
std::optional<unsigned long long> single(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return ParseDecimal(*text);
}

// The next number of a line of numbers, after any blanks; takes it off the
// front of `rest`.
std::optional<unsigned long long> nextNumber(std::string_view& rest) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  return TakeDecimal(rest);
}

}  // namespace

// These files are read on every tick: they stay open.
ProcKernelTables::ProcKernelTables(std::string procRoot, std::uint64_t shareNs, std::uint64_t limitsNs)
    : shareNs_(shareNs),
      limitsNs_(limitsNs),
      root_(std::move(procRoot)),
      loadAvg_(root_ + "/loadavg", 4096),
      threadsMax_(root_ + "/sys/kernel/threads-max", 4096),
      pidMax_(root_ + "/sys/kernel/pid_max", 4096),
      fileNr_(root_ + "/sys/fs/file-nr", 4096) {}

ProcKernelTables::~ProcKernelTables() = default;

WORD ProcKernelTables::FreePercent(unsigned long long used, unsigned long long limit) {
  if (limit == 0) return 0;
  if (used >= limit) return 0;
  // Rounded down, as the heaps' own figures were. systemd sets file-max to
  // LONG_MAX, so the product needs more than 64 bits.
  __extension__ using Wide = unsigned __int128;
  const Wide free = limit - used;
  return static_cast<WORD>(free * 100 / limit);
}

LONG ProcKernelTables::loadModule(const std::string& /*name*/) {
  // Tables already open are reachable; only before that (or after a read
  // failed and dropped a file) is the directory looked up.
  if (loadAvg_.isOpen() && threadsMax_.isOpen() && pidMax_.isOpen() && fileNr_.isOpen()) return 0x1000;
  struct stat st {};
  if (::stat((root_ + "/sys/kernel").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 2;  // file not found
  return 0x1000;
}

void ProcKernelTables::freeModule(LONG /*instance*/) {}

DWORD ProcKernelTables::procAddress(LONG /*instance*/, const std::string& name) {
  if (name != "GetFreeSystemResources") return 0;
  // A sampling tick asks six times in a row; one reading of the tables
  // serves all the questions asked within a few milliseconds of it, which
  // is far shorter than the shortest timer, so no reading outlives a tick.
  const std::uint64_t now = MonotonicNs();
  if (readAtNs_ && now - *readAtNs_ < shareNs_) return kAddress;
  readAtNs_.reset();
  // The task table: "running/total" is the fourth field of loadavg.
  // Each view lasts until its own file's next read, which is after this call.
  auto loadavg = loadAvg_.read();
  // The task table's size is a setting an administrator rarely changes: it
  // is read again once a second, not on every tick.
  if (!taskLimit_ || now - limitReadAtNs_ >= limitsNs_) {
    taskLimit_.reset();
    auto threadsMax = single(threadsMax_.read());
    auto pidMax = single(pidMax_.read());
    if (!threadsMax || !pidMax) return 0;
    taskLimit_ = std::min(*threadsMax, *pidMax);
    limitReadAtNs_ = now;
  }
  auto fileNr = fileNr_.read();
  if (!loadavg || !fileNr) return 0;
  std::size_t slash = loadavg->find('/');
  if (slash == std::string_view::npos) return 0;
  std::string_view tasks = loadavg->substr(slash + 1);
  auto threads = nextNumber(tasks);
  std::string_view files = *fileNr;
  auto allocated = nextNumber(files);
  auto unused = nextNumber(files);
  auto fileMax = nextNumber(files);
  if (!threads || !allocated || !unused || !fileMax || *unused > *allocated) return 0;
  userFree_ = FreePercent(*threads, *taskLimit_);
  gdiFree_ = FreePercent(*allocated - *unused, *fileMax);
  readAtNs_ = now;
  return kAddress;
}

WORD ProcKernelTables::call(DWORD /*proc*/, WORD kind) {
  switch (kind) {
    case GFSR_GDIRESOURCES: return gdiFree_;
    case GFSR_USERRESOURCES: return userFree_;
    case GFSR_SYSTEMRESOURCES: return std::min(userFree_, gdiFree_);
    default: return 0;
  }
}

}  // namespace lumbra::linuxp
