// Looks at entries of /proc, /sys and /run that the pppd readers share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/wintypes.h"

namespace lumbra::linuxp {

// Nothing the pppd readers read is anywhere near this; a bigger file is not
// what they expect.
constexpr std::size_t kMaxPppFile = 64 * 1024;

// A link's target; on failure errno tells why.
std::optional<std::string> ReadLinkTarget(const std::string& path);
// The same, for a path relative to the directory `at` (or AT_FDCWD).
std::optional<std::string> ReadLinkTarget(int at, const std::string& path);

bool IsDirectory(const std::string& path);

// The names in a directory; nullopt when it can't be read.
std::optional<std::vector<std::string>> ListDirectory(const std::string& path);

// A process id: a decimal above 0 that fits a DWORD.
std::optional<DWORD> ParsePid(std::string_view s);

}  // namespace lumbra::linuxp
