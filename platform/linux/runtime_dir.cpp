#include "platform/linux/runtime_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/linux/user_home.h"

namespace lumbra::linuxp {

namespace {

constexpr mode_t kPrivateDir = 0700;
constexpr mode_t kOthersAccess = 077;  // group and others
constexpr const char* kProgramDir = "lumbra";
constexpr const char* kSystemUserRun = "/run/user";
constexpr const char* kCacheFallback = ".cache";
constexpr const char* kFallbackPrefix = "runtime-";
constexpr const char* kUnknownHost = "localhost";

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Checks that only this user can reach `dir`. lstat: a symbolic link in its
// place is not followed.
bool isPrivateDirectory(const std::string& dir, std::string* error) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return fail(error, "cannot read " + dir + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return fail(error, dir + " is not a directory");
  if (st.st_uid != geteuid()) return fail(error, dir + " belongs to another user");
  if ((st.st_mode & kOthersAccess) != 0) return fail(error, dir + " is open to other users");
  return true;
}

// Makes `dir` when missing, then checks it as above.
bool ensurePrivateDirectory(const std::string& dir, std::string* error) {
  if (mkdir(dir.c_str(), kPrivateDir) != 0 && errno != EEXIST)
    return fail(error, "cannot make " + dir + ": " + std::strerror(errno));
  return isPrivateDirectory(dir, error);
}

// mkdir -p of the directories above `dir`; those already there are left as
// they are.
bool makeParents(const std::string& dir, std::string* error) {
  for (std::size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
    const std::string parent = dir.substr(0, slash);
    if (mkdir(parent.c_str(), kPrivateDir) != 0 && errno != EEXIST)
      return fail(error, "cannot make " + parent + ": " + std::strerror(errno));
  }
  return true;
}

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0' || std::strchr(name, '/')) return kUnknownHost;
  return name;
}

// The user's directory of a login session: made by the login manager,
// never here, and only taken when it is private to the user.
std::string sessionRuntimeDirectory(const RuntimeRoots& roots) {
  if (roots.userRun.empty()) return {};
  const std::string dir = roots.userRun + "/" + std::to_string(geteuid());
  return isPrivateDirectory(dir, nullptr) ? dir : std::string();
}

}  // namespace

RuntimeRoots SystemRuntimeRoots() {
  return RuntimeRoots{kSystemUserRun, XdgBaseDirectory("XDG_CACHE_HOME", kCacheFallback), hostName()};
}

std::string RuntimeDirectory(std::string* error) {
  return RuntimeDirectoryFor(std::getenv("XDG_RUNTIME_DIR"), SystemRuntimeRoots(), error);
}

std::string RuntimeDirectoryFor(const char* xdg, const RuntimeRoots& roots, std::string* error) {
  std::string dir;
  if (xdg && xdg[0] == '/') {
    dir = std::string(xdg) + "/" + kProgramDir;
  } else if (const std::string session = sessionRuntimeDirectory(roots); !session.empty()) {
    dir = session + "/" + kProgramDir;
  } else if (!roots.userCache.empty()) {
    dir = roots.userCache + "/" + kProgramDir + "/" + kFallbackPrefix + roots.host;
    if (!makeParents(dir, error)) return {};
  } else {
    fail(error, "XDG_RUNTIME_DIR is not set and the user has no home for a runtime directory");
    return {};
  }
  if (!ensurePrivateDirectory(dir, error)) return {};
  return dir + "/";
}

}  // namespace lumbra::linuxp
