#include "platform/linux/process_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/core/text.h"
#include "platform/linux/proc_entries.h"
#include "platform/linux/proc_text.h"

namespace lumbra::linuxp {

namespace {

constexpr const char* kProgram = "pppd";

bool isLink(int at, const std::string& path) {
  struct stat st {};
  return ::fstatat(at, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

bool isDirectory(int at, const std::string& path) {
  struct stat st {};
  return ::fstatat(at, path.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// The program a command line names (its first argument), read from a kept
// descriptor; empty when the process has none (a zombie), nullopt when it
// has ended (procfs then answers ESRCH).
std::optional<std::string> firstArgument(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()));
    if (n < 0 && errno == ESRCH) return std::nullopt;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.find('\0') != std::string::npos || text.size() > kMaxPppFile) break;
  }
  return text.substr(0, text.find('\0'));
}

}  // namespace

bool RunsPppd(const std::string& program) { return AsciiLowered(program).find(kProgram) != std::string::npos; }

std::vector<std::string> CommandLine(const std::string& procRoot, DWORD processId) {
  std::vector<std::string> args;
  auto text = ReadSmallFile(procRoot + "/" + std::to_string(processId) + "/cmdline", kMaxPppFile);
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

ProcessPrograms::ProcessPrograms(std::string procRoot) : proc_(std::move(procRoot)) {}

std::optional<std::string> ProcessPrograms::programOf(DWORD processId, int& commandLine, int procDir) {
  constexpr std::size_t kMostCommandLinesKept = 512;
  if (commandLine >= 0) {
    auto program = firstArgument(commandLine);
    // Ended: forgotten at once. Nothing there: a zombie (or a process
    // between its exit and its end); its line is let go, and the next look
    // tells which.
    if (!program || program->empty()) forget(commandLine);
    return program;
  }
  // "<pid>", "<pid>/exe" and "<pid>/cmdline" under the process directory.
  const std::string pid = std::to_string(processId);
  const std::string under = procDir >= 0 ? std::string() : proc_ + "/";
  const int at = procDir >= 0 ? procDir : AT_FDCWD;
  const std::string exe = under + pid + "/exe";
  auto link = ReadLinkTarget(at, exe);
  if (link) return *link;
  const int why = errno;
  if (why == ENOENT) {
    // A link that leads nowhere: a kernel thread (or a zombie), which has
    // no command line either.
    if (isLink(at, exe)) return std::string();
    if (!isDirectory(at, under + pid)) return std::nullopt;
  }
  if ((why == EACCES || why == EPERM) && commandLinesKept_ < kMostCommandLinesKept) {
    // Somebody else's process: its command line names the program.
    commandLine = ::openat(at, (under + pid + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (commandLine < 0) return std::string();
    ++commandLinesKept_;
    auto program = firstArgument(commandLine);
    if (!program) forget(commandLine);
    return program;
  }
  // A tree without links (or too many kept): the command line, read afresh.
  auto args = CommandLine(proc_, processId);
  return args.empty() ? std::string() : args.front();
}

void ProcessPrograms::forget(int& commandLine) {
  if (commandLine < 0) return;
  ::close(commandLine);
  commandLine = -1;
  --commandLinesKept_;
}

}  // namespace lumbra::linuxp
