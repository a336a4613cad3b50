/*
 * Small readers of links, directories and process ids that report trouble as an empty optional or
 * false and throw no error of their own, so callers can skip an entry that vanished while they
 * looked.
 */
#include "platform/linux/proc_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "platform/linux/proc_text.h"

namespace lumbra::linuxp {

std::optional<std::string> ReadLinkTarget(const std::string& path) { return ReadLinkTarget(AT_FDCWD, path); }

std::optional<std::string> ReadLinkTarget(int at, const std::string& path) {
  std::array<char, 4096> buf;
  ssize_t n = ::readlinkat(at, path.c_str(), buf.data(), buf.size());
  if (n < 0) return std::nullopt;
  // readlinkat doesn't say when it cuts a target short, so a full buffer is taken as cut.
  if (n == 0 || static_cast<std::size_t>(n) >= buf.size()) {
    errno = ENAMETOOLONG;  // empty or cut short: no usable name either way
    return std::nullopt;
  }
  // The length is passed because readlinkat writes no closing NUL.
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  // stat follows links, which matters because the entries of /sys/class/net are themselves links
  // to directories.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::vector<std::string>> ListDirectory(const std::string& path) {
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

std::optional<DWORD> ParsePid(std::string_view s) {
  auto v = ParseDecimal(s, 0xFFFFFFFFu);
  if (!v || *v == 0) return std::nullopt;
  return static_cast<DWORD>(*v);
}

}  // namespace lumbra::linuxp
