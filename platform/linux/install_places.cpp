/*
 * Decides whether a program directory is an installed copy's. The directory is first compared with
 * a fixed list of bin directories, by identity on disk rather than by spelling, and failing that
 * judged by the data directory beside it. File system errors count as "no" and are not reported.
 */
#include "platform/linux/install_places.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace lumbra::linuxp {

namespace {

namespace fs = std::filesystem;

// The build's CMAKE_INSTALL_FULL_BINDIR.
constexpr const char* kConfiguredBinDir = LUMBRA_INSTALL_BINDIR;
constexpr const char* kSystemBinDirs[] = {"/usr/bin", "/usr/local/bin", "/bin"};
constexpr const char* kBinDirName = "bin";
// Taken from the bin directory itself: /opt/lumbra/bin leads to /opt/lumbra/share/lumbra.
constexpr const char* kInstalledDataDir = "../share/lumbra";

bool sameDirectory(const fs::path& a, const fs::path& b) {
  std::error_code failed;
  // A path that doesn't exist sets the error, so a listed directory missing on this system matches
  // nothing.
  return fs::equivalent(a, b, failed) && !failed;
}

// bin/ beside share/lumbra/: the layout an install makes under any prefix.
bool hasInstalledLayout(const fs::path& dir) {
  std::error_code failed;
  return dir.filename() == kBinDirName && fs::is_directory(dir / kInstalledDataDir, failed);
}

}  // namespace

InstallPlaces::InstallPlaces(std::vector<std::string> binDirectories) : binDirectories_(std::move(binDirectories)) {}

InstallPlaces InstallPlaces::Default() {
  std::vector<std::string> dirs{kConfiguredBinDir};
  dirs.insert(dirs.end(), std::begin(kSystemBinDirs), std::end(kSystemBinDirs));
  return InstallPlaces(std::move(dirs));
}

bool InstallPlaces::holds(const std::string& programDirectory) const {
  // "/opt/x/bin/" names "bin" only once the closing '/' is gone.
  std::string name = programDirectory;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // A lone "/" survives the trimming; only an empty argument ends here.
  if (name.empty()) return false;
  const fs::path dir(name);
  for (const std::string& bin : binDirectories_)
    if (sameDirectory(dir, bin)) return true;
  return hasInstalledLayout(dir);
}

}  // namespace lumbra::linuxp
