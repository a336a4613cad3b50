/*
 * Loads a file into a string and parses it through views into that text, so the string must
 * outlive them. ParseDecimal trims its view, lets TakeDecimal consume the digits and then requires
 * that nothing is left. Failures come back as nullopt, and no state is kept between calls.
 */
#include "platform/linux/proc_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lumbra::linuxp {

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, std::string_view stopAfter) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[4096];
  bool ok = true;
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    // The marker may straddle two reads, so the search starts up to its own length before the new
    // bytes.
    const std::size_t searchFrom = text.size() >= stopAfter.size() ? text.size() - stopAfter.size() : 0;
    text.append(buf, static_cast<std::size_t>(n));
    if (!stopAfter.empty() && text.find(stopAfter, searchFrom) != std::string::npos) break;
    // Checked after the marker, so text that holds it is returned even when past the limit.
    if (text.size() > limit) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return text;
}

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::uint64_t> TakeDecimal(std::string_view& s, std::uint64_t max) {
  std::uint64_t v = 0;
  std::size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    const auto d = static_cast<std::uint64_t>(s[i] - '0');
    // With max 255 and v 25, digit 5 gives (255 - 5) / 10 = 25 and passes; digit 6 gives 24 and is
    // refused.
    if (v > (max - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  if (i == 0) return std::nullopt;
  // Reached only on success; a failed call leaves the caller's view untouched.
  s.remove_prefix(i);
  return v;
}

std::optional<std::uint64_t> ParseDecimal(std::string_view s, std::uint64_t max) {
  s = TrimBlanks(s);
  auto v = TakeDecimal(s, max);
  if (!v || !s.empty()) return std::nullopt;
  return v;
}

bool ValidInterfaceName(std::string_view name) {
  constexpr std::size_t kMaxLength = 15;  // IFNAMSIZ less its terminator
  if (name.empty() || name.size() > kMaxLength || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == ':' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
  });
}

}  // namespace lumbra::linuxp
