#include "platform/linux/runtime_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lumbra::linuxp {

namespace {

constexpr mode_t kPrivateDir = 0700;
constexpr const char* kProgramDir = "lumbra";

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Makes `dir` when missing and checks that only this user can reach it.
// lstat: a symbolic link in its place is not followed.
bool EnsurePrivateDirectory(const std::string& dir, std::string* error) {
  if (mkdir(dir.c_str(), kPrivateDir) != 0 && errno != EEXIST)
    return Fail(error, "cannot make " + dir + ": " + std::strerror(errno));
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return Fail(error, "cannot read " + dir + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return Fail(error, dir + " is not a directory");
  if (st.st_uid != geteuid()) return Fail(error, dir + " belongs to another user");
  if ((st.st_mode & 077) != 0) return Fail(error, dir + " is open to other users");
  return true;
}

}  // namespace

std::string RuntimeDirectory(std::string* error) {
  return RuntimeDirectoryFor(std::getenv("XDG_RUNTIME_DIR"), "/tmp", error);
}

std::string RuntimeDirectoryFor(const char* xdg, const std::string& sharedTmp, std::string* error) {
  std::string dir;
  if (xdg && xdg[0] == '/') {
    dir = std::string(xdg) + "/" + kProgramDir;
  } else {
    dir = sharedTmp + "/" + kProgramDir + "-" + std::to_string(geteuid());
  }
  if (!EnsurePrivateDirectory(dir, error)) return {};
  return dir + "/";
}

}  // namespace lumbra::linuxp
