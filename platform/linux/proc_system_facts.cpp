/*
 * Gathers facts about the machine from /proc, uname, sysconf and the user database, and turns them
 * into the structures the system queries expect. Answers that don't change while the program runs
 * (kernel version, login name, processor) are kept after the first success, and a failed lookup is
 * tried again on the next call. Memory figures are read afresh on each call, except those of the
 * process's own address space, which stand for a second. The text helpers return views into the
 * text they are given, so that text must outlive them.
 */
#include "platform/linux/proc_system_facts.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/core/kernel/sysapi.h"
#include "platform/linux/monotonic.h"
#include "platform/linux/proc_text.h"

namespace lumbra::linuxp {

namespace {

// Finds "key:" at a line start and returns the rest of that line.
std::optional<std::string_view> field(std::string_view text, std::string_view key) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    const std::size_t colon = line.find(':');
    // The trimmed key must match whole, so "model" finds the line "model : 158" and not "model
    // name : ...". A last line without a newline is searched too.
    if (colon != std::string_view::npos && TrimBlanks(line.substr(0, colon)) == key) return line.substr(colon + 1);
    pos = end + 1;
  }
  return std::nullopt;
}

// "  16314124 kB" -> bytes.
std::optional<std::uint64_t> kiloBytes(std::string_view text, std::string_view key) {
  auto f = field(text, key);
  if (!f) return std::nullopt;
  std::string_view s = TrimBlanks(*f);
  // The limit keeps the multiplication by 1024 from overflowing. "16314124 kB" leaves " kB" after
  // the number and gives 16705662976 bytes; any other unit is refused.
  auto kb = TakeDecimal(s, UINT64_MAX / 1024);
  if (!kb || TrimBlanks(s) != "kB") return std::nullopt;
  return *kb * 1024;
}

std::string machine() {
  struct utsname u {};
  if (uname(&u) != 0) return std::string();
  return u.machine;
}

// substr stops at the end of the string, so a text shorter than the prefix just compares unequal.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

WORD architecture(std::string_view m) {
  // The second part accepts i386, i486, i586 and i686. 64-bit x86 machines are reported as Intel
  // as well.
  if (m == "x86_64" || m == "amd64" || m == "x86" ||
      (m.size() == 4 && m[0] == 'i' && m[1] >= '3' && m[1] <= '6' && m.substr(2) == "86"))
    return PROCESSOR_ARCHITECTURE_INTEL;
  // This must come before the test for "arm", which "arm64" would also pass.
  if (m == "aarch64" || m == "arm64" || m == "aarch64_be") return PROCESSOR_ARCHITECTURE_ARM64;
  if (startsWith(m, "arm")) return PROCESSOR_ARCHITECTURE_ARM;
  if (startsWith(m, "mips")) return PROCESSOR_ARCHITECTURE_MIPS;
  if (startsWith(m, "alpha")) return PROCESSOR_ARCHITECTURE_ALPHA;
  if (startsWith(m, "ppc") || startsWith(m, "powerpc")) return PROCESSOR_ARCHITECTURE_PPC;
  if (m == "ia64") return PROCESSOR_ARCHITECTURE_IA64;
  return PROCESSOR_ARCHITECTURE_UNKNOWN;
}

}  // namespace

std::optional<PasswdEntry> LookupPasswd(uid_t uid) {
  // sysconf gives -1 when the system names no size; the buffer then starts at 16384 bytes.
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  while (true) {
    struct passwd pw {};
    struct passwd* found = nullptr;
    const int e = getpwuid_r(uid, &pw, buf.data(), buf.size(), &found);
    // ERANGE means the entry didn't fit. The buffer doubles until it reaches 1 MiB, where the
    // error is taken as final.
    if (e == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    // For an unknown user getpwuid_r can return 0 and leave found null, so both are checked.
    if (e != 0 || !found) return std::nullopt;
    return PasswdEntry{found->pw_name ? found->pw_name : "", found->pw_gecos ? found->pw_gecos : ""};
  }
}

// "5.15.0-91-generic" gives major 5, minor 15 and build 0, and csdVersion keeps the whole text. A
// release without a third number, such as "6.8-rc1", also gets build 0.
std::optional<VersionFacts> ParseKernelRelease(const std::string& release) {
  std::string_view s = TrimBlanks(release);
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  auto major = TakeDecimal(s, UINT32_MAX);
  if (!major || s.empty() || s.front() != '.') return std::nullopt;
  s.remove_prefix(1);
  auto minor = TakeDecimal(s, UINT32_MAX);
  if (!minor) return std::nullopt;
  std::uint64_t build = 0;
  if (s.size() >= 2 && s[0] == '.' && s[1] >= '0' && s[1] <= '9') {
    s.remove_prefix(1);
    auto b = TakeDecimal(s, UINT32_MAX);
    // A third number that is there but too large fails the whole parse and isn't passed off as
    // build 0.
    if (!b) return std::nullopt;
    build = *b;
  }
  VersionFacts v;
  v.platformId = VER_PLATFORM_LINUX;
  v.major = static_cast<DWORD>(*major);
  v.minor = static_cast<DWORD>(*minor);
  v.build = static_cast<DWORD>(build);
  v.csdVersion = std::string(TrimBlanks(release));
  return v;
}

ProcSystemFacts::ProcSystemFacts() : ProcSystemFacts(Sources{}) {}

// The files read on every refresh stay open (see KeptFile).
ProcSystemFacts::ProcSystemFacts(Sources sources)
    : src_(std::move(sources)), meminfo_(src_.procRoot + "/meminfo"), statm_(src_.procRoot + "/self/statm", 4096) {
  // A machine name given in the sources wins; uname is asked only when it is empty.
  if (src_.machine.empty()) src_.machine = machine();
}

std::uint64_t ProcSystemFacts::AddressSpaceTotal() {
  struct rlimit rl {};
  // A soft limit set on the process replaces the platform's figure. Without one, the size depends
  // on the architecture this was built for.
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) return rl.rlim_cur;
#if defined(__x86_64__)
  return (std::uint64_t{1} << 47) - 4096;  // TASK_SIZE with 4-level paging
#elif defined(__aarch64__)
  return std::uint64_t{1} << 48;
#else
  if constexpr (sizeof(void*) == 4) return std::uint64_t{3} << 30;  // the usual 3G/1G split
  return std::uint64_t{1} << 47;
#endif
}

// statm's first figure is VmSize in pages, far cheaper for the kernel to
// produce than the whole status file.
std::optional<std::uint64_t> ProcSystemFacts::VirtualUsed() {
  auto text = statm_.read();
  if (!text) return std::nullopt;
  std::string_view s = *text;
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return std::nullopt;
  // The limit keeps pages times page size within 64 bits: 2500 pages of 4096 bytes are 10240000.
  auto pages = TakeDecimal(s, UINT64_MAX / static_cast<std::uint64_t>(page));
  // The number must end at a space or newline, so a figure with something stuck to it is refused.
  if (!pages || s.empty() || (s.front() != ' ' && s.front() != '\n')) return std::nullopt;
  return *pages * static_cast<std::uint64_t>(page);
}

MemoryFacts ProcSystemFacts::memoryStatus() {
  MemoryFacts m;
  if (auto text = meminfo_.read()) {
    auto total = kiloBytes(*text, "MemTotal");
    auto avail = kiloBytes(*text, "MemAvailable");
    // Both figures are needed, or physValid stays unset. Swap lines are optional and count as 0
    // when absent.
    if (total && avail) {
      m.physValid = true;
      m.totalPhys = *total;
      // Held to the total so that a caller subtracting the two can't go below zero.
      m.availPhys = std::min(*avail, *total);
      m.totalPageFile = kiloBytes(*text, "SwapTotal").value_or(0);
      m.availPageFile = kiloBytes(*text, "SwapFree").value_or(0);
    }
  }
  // This process's own address space (shown nowhere on screen) and its
  // limit are looked at once a second; the rest is read on every call.
  const std::uint64_t now = MonotonicNs();
  // A stamp of 0 means not looked at yet. The stamp is set even when the read fails, so a failure
  // also stands for a second.
  if (!virtualAtNs_ || now - virtualAtNs_ >= 1'000'000'000u) {
    virtualUsed_ = VirtualUsed();
    addressSpace_ = AddressSpaceTotal();
    virtualAtNs_ = now;
  }
  if (virtualUsed_) {
    m.virtualValid = true;
    m.totalVirtual = addressSpace_;
    // The figures are unsigned and the limit can lie below what is already in use, so the
    // subtraction is made only when it can't wrap.
    m.availVirtual = *virtualUsed_ < m.totalVirtual ? m.totalVirtual - *virtualUsed_ : 0;
  }
  return m;
}

std::optional<VersionFacts> ProcSystemFacts::version() {
  // The running kernel's release never changes; only a failed read is tried
  // again.
  if (version_) return version_;
  std::optional<std::string> release = ReadSmallFile(src_.procRoot + "/sys/kernel/osrelease", 4096);
  if (!release) {
    // When the sources supply this function its answer stands, and the real uname isn't asked.
    if (src_.unameRelease) {
      release = src_.unameRelease();
    } else {
      struct utsname u {};
      if (uname(&u) == 0) release = std::string(u.release);
    }
  }
  if (!release) return std::nullopt;
  version_ = ParseKernelRelease(*release);
  return version_;
}

std::optional<std::string> ProcSystemFacts::loginUserName() {
  if (login_) return login_;
  std::optional<std::string> name;
  if (src_.loginName) {
    name = src_.loginName();
  } else if (auto pw = LookupPasswd(geteuid())) {
    name = pw->name;
  }
  // An empty name is returned to the caller but not kept, so the next call looks again.
  if (name && !name->empty()) login_ = name;
  return name;
}

ProcessorFacts ProcSystemFacts::processor() {
  if (processor_) return *processor_;
  ProcessorFacts p;
  p.architecture = architecture(src_.machine);
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  p.numberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
  const long page = sysconf(_SC_PAGESIZE);
  p.pageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  // Other architectures need nothing from cpuinfo, so their answer is complete and kept here.
  if (p.architecture != PROCESSOR_ARCHITECTURE_INTEL) {
    processor_ = p;
    return p;
  }
  // The first processor's block is enough (all are alike) and keeps the
  // read short on many-core machines.
  auto text = ReadSmallFile(src_.procRoot + "/cpuinfo", 64 * 1024, "\n\n");
  if (!text) return p;  // type stays 0: unknown
  std::string_view first(*text);
  // The text may run past the first block, so it is cut at the blank line; otherwise a field
  // missing there could be found in a later processor's block.
  if (auto blank = first.find("\n\n"); blank != std::string_view::npos) first = first.substr(0, blank);
  auto fam = field(first, "cpu family");
  // The limits here and on model and stepping let the family fit a WORD and the other two a byte
  // each. A model or stepping that is too large counts as 0, but an unusable family ends the
  // lookup without keeping the answer.
  auto parsedFamily = fam ? ParseDecimal(*fam, 0xFFFF) : std::nullopt;
  if (!parsedFamily) return p;
  const std::uint64_t family = *parsedFamily;
  std::uint64_t model = 0, stepping = 0;
  if (auto f = field(first, "model"); f) model = ParseDecimal(*f, 0xFF).value_or(0);
  if (auto f = field(first, "stepping"); f) stepping = ParseDecimal(*f, 0xFF).value_or(0);
  if (family == 3) {
    p.processorType = PROCESSOR_INTEL_386;
  } else if (family == 4) {
    p.processorType = PROCESSOR_INTEL_486;
  } else if (family >= 5) {
    p.processorType = PROCESSOR_INTEL_PENTIUM;
  } else {
    return p;  // not a family the query knows
  }
  p.level = static_cast<WORD>(family);
  // Model in the high byte, stepping in the low one: model 158 and stepping 10 give 0x9E0A.
  p.revision = static_cast<WORD>((model << 8) | stepping);
  processor_ = p;
  return p;
}

}  // namespace lumbra::linuxp
