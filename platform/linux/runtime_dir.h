// The program's per-user runtime directory: where copies of the program
// find each other and where it notes what it must give back if killed.
#pragma once

#include <string>

namespace lumbra::linuxp {

// Where runtime directories are looked for when $XDG_RUNTIME_DIR is unset.
struct RuntimeRoots {
  // The login manager's per-user directories, "<userRun>/<uid>".
  std::string userRun;
  // The user's own cache directory, for "<userCache>/lumbra/runtime-<host>":
  // under the home, where no other user can make the name first (a shared
  // /tmp would let anyone take it and switch the single instance off).
  // Empty when the user has no home.
  std::string userCache;
  // This machine's name: a home shared by several machines keeps one
  // directory for each, since a lock or a socket means nothing across them.
  std::string host;
};

// The roots of this machine: /run/user, the user's cache directory
// ($XDG_CACHE_HOME, else ~/.cache) and the host name.
RuntimeRoots SystemRuntimeRoots();

// "$XDG_RUNTIME_DIR/lumbra/" (an absolute value only). Unset (a `sudo -u`
// shell, cron, startx without a login manager), the one a desktop session
// of the same user uses, "/run/user/<uid>/lumbra/", so that all copies meet
// there; but only when /run/user/<uid> is this user's private directory (a
// real directory owned by the user, no access for group or others). Else
// "<cache>/lumbra/runtime-<host>/" in the user's cache directory. The
// program's directory is made with mode 0700 when missing, as are the
// cache directories on the way. One that isn't a real directory owned by
// this user with no access for others is refused: empty, with the reason
// in `error`.
std::string RuntimeDirectory(std::string* error = nullptr);

// The same with the environment's value (null when unset) and the roots given.
std::string RuntimeDirectoryFor(const char* xdgRuntimeDir, const RuntimeRoots& roots, std::string* error);

}  // namespace lumbra::linuxp
