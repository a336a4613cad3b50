// The program's per-user runtime directory: where copies of the program
// find each other and where it notes what it must give back if killed.
#pragma once

#include <string>

namespace lumbra::linuxp {

// Where runtime directories are looked for when $XDG_RUNTIME_DIR is unset.
struct RuntimeRoots {
  // The login manager's per-user directories, "<userRun>/<uid>".
  std::string userRun;
  // The shared temporary directory, for "<sharedTmp>/lumbra-<uid>".
  std::string sharedTmp;
};

// The roots of this machine: /run/user and /tmp.
RuntimeRoots SystemRuntimeRoots();

// "$XDG_RUNTIME_DIR/lumbra/" (an absolute value only). Unset (a `sudo -u`
// shell, cron, startx without a login manager), the one a desktop session
// of the same user uses, "/run/user/<uid>/lumbra/", so that all copies meet
// there; but only when /run/user/<uid> is this user's private directory (a
// real directory owned by the user, no access for group or others). Else
// "/tmp/lumbra-<uid>/". The program's directory is made with mode 0700 when
// missing. One that isn't a real directory owned by this user with no
// access for others (the fallback in a shared /tmp could be planted by
// another user) is refused: empty, with the reason in `error`.
std::string RuntimeDirectory(std::string* error = nullptr);

// The same with the environment's value (null when unset) and the roots given.
std::string RuntimeDirectoryFor(const char* xdgRuntimeDir, const RuntimeRoots& roots, std::string* error);

}  // namespace lumbra::linuxp
