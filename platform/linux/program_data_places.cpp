/*
 * Turns the program's own directory and a colon-separated list into an ordered list of places,
 * then picks the first place that holds a given name. Building the list is path arithmetic alone
 * and leaves the disk untouched; the disk is consulted when a name is looked up, the current
 * directory first.
 */
#include "platform/linux/program_data_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

namespace lumbra::linuxp {

namespace {

constexpr std::string_view kInstalledDir = "../share/lumbra";
constexpr std::string_view kDataSubdir = "lumbra";
constexpr std::string_view kDefaultDataDirs = "/usr/local/share:/usr/share";

std::string normalised(const std::filesystem::path& p) { return p.lexically_normal().string(); }

}  // namespace

std::vector<std::string> ProgramDataDirectories(const std::string& programDirectory,
                                                const std::optional<std::string>& dataDirs) {
  std::vector<std::string> dirs;
  if (!programDirectory.empty()) {
    dirs.push_back(normalised(programDirectory));
    // The ".." is folded in the text alone, links not followed: "/opt/x/bin" gives
    // "/opt/x/share/lumbra".
    dirs.push_back(normalised(std::filesystem::path(programDirectory) / kInstalledDir));
  }
  std::string_view value = dataDirs.has_value() ? std::string_view(*dataDirs) : std::string_view();
  if (value.empty()) value = kDefaultDataDirs;
  while (true) {
    const auto colon = value.find(':');
    const std::string_view dir = value.substr(0, colon);
    if (!dir.empty() && dir.front() == '/') dirs.push_back(normalised(std::filesystem::path(dir) / kDataSubdir));
    // The last entry has no colon, and substr has then taken the whole rest. "/a::b:/c" yields
    // "/a/lumbra" and "/c/lumbra".
    if (colon == std::string_view::npos) break;
    value.remove_prefix(colon + 1);
  }
  return dirs;
}

std::string ProgramDataPath(const std::string& dir, const std::string& name) {
  return normalised(std::filesystem::path(dir) / name);
}

bool ReadableProgramFile(const std::string& path) {
  struct stat st {};
  // A directory can pass the R_OK test too, hence the check for a regular file.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

std::string ProgramFilePlace(const std::string& name, const std::vector<std::string>& ownDirectories,
                             const std::string& currentDirectory) {
  // The explicit length 2 keeps the NUL in the set; c_str() would cut a name at it.
  if (name.empty() || name.find_first_of(std::string_view("/\0", 2)) != std::string::npos || name == "." ||
      name == "..")
    return name;
  // Anything there, even a dangling link or a file we may not read, is the
  // user's: it is opened, and its failure reported, as before.
  struct stat st {};
  const std::string here = currentDirectory + "/" + name;
  if (::lstat(here.c_str(), &st) == 0 || errno != ENOENT) return name;
  for (const std::string& dir : ownDirectories) {
    const std::string path = ProgramDataPath(dir, name);
    if (ReadableProgramFile(path)) return path;
  }
  return {};
}

}  // namespace lumbra::linuxp
