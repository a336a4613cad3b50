// Where a named marker lives in the runtime directory: a lock file and,
// beside it, the socket its holder listens on. Any text may name a marker,
// so the name is made safe for a file name: letters, digits, '.', '_' and
// '-' are kept, every other byte becomes %XX, which keeps distinct names
// apart. A name too long for the socket's address (a Unix socket path has
// at most 107 bytes; in a directory too deep for that, its file name alone
// must fit) or for a file name is cut and completed by a digest of the
// whole name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbra::linuxp {

// "~" and 32 hex digits of the name's SHA-256 end a shortened stem; '~' never
// appears in an unshortened one.
constexpr std::size_t kMarkerDigestBytes = 1 + 32;

// The file-name stem for `name`, at most max(maxBytes, kMarkerDigestBytes)
// bytes long.
std::string MarkerFileStem(std::string_view name, std::size_t maxBytes);

struct MarkerPaths {
  std::string lock;    // "<dir><stem>.lock"
  std::string socket;  // "<dir><stem>.sock", for a UnixSocketAddress
};

// The paths of the marker `name` in `dir` (which ends in '/').
MarkerPaths MarkerPathsIn(const std::string& dir, std::string_view name);

}  // namespace lumbra::linuxp
