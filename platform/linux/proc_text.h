// Reading the small text files of /proc and /sys: the whole file, blanks
// trimmed, decimal numbers. One kit for every Linux provider.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace lumbra::linuxp {

// A small text file, read whole up to `limit` bytes (procfs files report no
// size), or up to where `stopAfter` has been seen. nullopt when it can't be
// opened or read, or is larger.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, std::string_view stopAfter = {});

// Without spaces, tabs and line ends at either end.
std::string_view TrimBlanks(std::string_view s);

// The leading decimal digits of `s` (at least one), not above `max`;
// advances `s` past them.
std::optional<std::uint64_t> TakeDecimal(std::string_view& s,
                                         std::uint64_t max = std::numeric_limits<std::uint64_t>::max());
// The whole of `s`, blanks around it allowed, as one decimal number.
std::optional<std::uint64_t> ParseDecimal(std::string_view s,
                                          std::uint64_t max = std::numeric_limits<std::uint64_t>::max());

// A name the kernel would give a network interface, and so one that is safe
// as a component of a path under /sys/class/net.
bool ValidInterfaceName(std::string_view name);

}  // namespace lumbra::linuxp
