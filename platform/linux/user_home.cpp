/*
 * Finds the user's home and builds base directories from it, with the environment taking
 * precedence over the password database. Results carry no added trailing slash: home "/home/u" and
 * fallback ".config" give "/home/u/.config".
 */
#include "platform/linux/user_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace lumbra::linuxp {

namespace {

constexpr std::size_t kPasswordBufferSize = 16384;

}  // namespace

std::string UserHomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home && home[0]) return home;
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buf(kPasswordBufferSize);
  // A user without an entry gives 0 with found null, hence both checks. pw_dir points into buf, so
  // it is copied into the returned string before buf goes.
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) return found->pw_dir;
  return {};
}

std::string XdgBaseDirectory(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  const std::string home = UserHomeDirectory();
  return home.empty() ? std::string() : home + "/" + fallback;
}

}  // namespace lumbra::linuxp
