#include "platform/linux/proc_kernel_tables.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace lumbra::linuxp {

namespace {

// Reads a whole small file from offset 0.
std::optional<std::string> preadAll(int fd) {
  char buf[512];
  std::string text;
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, offset);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    offset += n;
    if (text.size() > 4096) break;  // these files are a line each
  }
  return text;
}

// Reads an unsigned decimal at `pos`, skipping blanks first; advances pos.
std::optional<unsigned long long> number(const std::string& text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  unsigned long long v = 0;
  auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), v);
  if (ec != std::errc()) return std::nullopt;
  pos = static_cast<std::size_t>(end - text.data());
  return v;
}

std::optional<unsigned long long> single(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::size_t pos = 0;
  auto v = number(*text, pos);
  if (!v) return std::nullopt;
  while (pos < text->size() && std::isspace(static_cast<unsigned char>((*text)[pos]))) ++pos;
  if (pos != text->size()) return std::nullopt;
  return v;
}

}  // namespace

ProcKernelTables::ProcKernelTables(std::string procRoot) : root_(std::move(procRoot)) {}

ProcKernelTables::~ProcKernelTables() {
  for (Kept& k : kept_)
    if (k.fd >= 0) ::close(k.fd);
}

std::optional<std::string> ProcKernelTables::read(Which which) {
  // These files are read six times a tick: they stay open and are read
  // again from the start, which gives the kernel's current figures each
  // time without an open and a close per read.
  static const char* const kPaths[] = {"/loadavg", "/sys/kernel/threads-max", "/sys/kernel/pid_max",
                                       "/sys/fs/file-nr"};
  Kept& k = kept_[static_cast<int>(which)];
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (k.fd < 0) k.fd = ::open((root_ + kPaths[static_cast<int>(which)]).c_str(), O_RDONLY | O_CLOEXEC);
    if (k.fd < 0) return std::nullopt;
    if (auto text = preadAll(k.fd)) return text;
    ::close(k.fd);  // a stale handle: open it once more
    k.fd = -1;
  }
  return std::nullopt;
}

WORD ProcKernelTables::FreePercent(unsigned long long used, unsigned long long limit) {
  if (limit == 0) return 0;
  if (used >= limit) return 0;
  // Rounded down, as the heaps' own figures were.
  unsigned long long free = limit - used;
  return static_cast<WORD>((free / limit) * 100 + (free % limit) * 100 / limit);
}

LONG ProcKernelTables::LoadModule(const std::string& /*name*/) {
  struct stat st {};
  if (::stat((root_ + "/sys/kernel").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 2;  // file not found
  return 0x1000;
}

void ProcKernelTables::FreeModule(LONG /*instance*/) {}

DWORD ProcKernelTables::GetProcAddress(LONG /*instance*/, const std::string& name) {
  if (name != "GetFreeSystemResources") return 0;
  // The task table: "running/total" is the fourth field of loadavg.
  auto loadavg = read(Which::LoadAvg);
  auto threadsMax = single(read(Which::ThreadsMax));
  auto pidMax = single(read(Which::PidMax));
  auto fileNr = read(Which::FileNr);
  if (!loadavg || !threadsMax || !pidMax || !fileNr) return 0;
  std::size_t slash = loadavg->find('/');
  if (slash == std::string::npos) return 0;
  std::size_t pos = slash + 1;
  auto threads = number(*loadavg, pos);
  pos = 0;
  auto allocated = number(*fileNr, pos);
  auto unused = number(*fileNr, pos);
  auto fileMax = number(*fileNr, pos);
  if (!threads || !allocated || !unused || !fileMax || *unused > *allocated) return 0;
  userFree_ = FreePercent(*threads, std::min(*threadsMax, *pidMax));
  gdiFree_ = FreePercent(*allocated - *unused, *fileMax);
  return 0x00170000u | 0x1A2;  // a 16:16-looking address; only nonzero matters
}

WORD ProcKernelTables::Call(DWORD /*proc*/, WORD kind) {
  switch (kind) {
    case 1: return gdiFree_;
    case 2: return userFree_;
    case 0: return std::min(userFree_, gdiFree_);
    default: return 0;
  }
}

}  // namespace lumbra::linuxp
