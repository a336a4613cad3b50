// The program's per-user runtime directory: where copies of the program
// find each other and where it notes what it must give back if killed.
#pragma once

#include <string>

namespace lumbra::linuxp {

// "$XDG_RUNTIME_DIR/lumbra/" (an absolute value only), else
// "/tmp/lumbra-<uid>/". Made with mode 0700 when missing. A directory that
// isn't a real directory owned by this user with no access for others (the
// fallback in a shared /tmp could be planted by another user) is refused:
// empty, with the reason in `error`.
std::string RuntimeDirectory(std::string* error = nullptr);

// The same with the environment's value (null when unset) and the shared
// temporary directory given.
std::string RuntimeDirectoryFor(const char* xdgRuntimeDir, const std::string& sharedTmp, std::string* error);

}  // namespace lumbra::linuxp
