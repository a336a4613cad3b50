/*
 * Serves reads, saves and moves from an in-memory map of files. A read logs the name first, then
 * goes through its failure cases in a fixed order, and fills bytes only on success. Saves and
 * moves change the same map, so later reads see them.
 */
#include "platform/sim/sim_process.h"

namespace lumbra::sim {

FileRead SimProcess::readFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
  reads.push_back(path);
  auto it = files.find(path);
  if (it == files.end()) return FileRead::CannotOpen;
  // Size is tested before the unreadable mark, so a file with both troubles gives TooLarge. A file
  // of exactly maxBytes passes.
  if (it->second.size() > maxBytes) return FileRead::TooLarge;
  if (unreadable.count(path)) return FileRead::ReadFailed;
  bytes = it->second;
  return FileRead::Done;
}

FileRead SimProcess::readProgramFile(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
  // A name with a slash never falls back to programFiles. Returning here, before the push below,
  // keeps the name from being logged twice.
  if (name.find('/') != std::string::npos || files.count(name)) return readFile(name, maxBytes, bytes);
  reads.push_back(name);
  auto it = programFiles.find(name);
  if (it == programFiles.end()) return FileRead::CannotOpen;
  if (it->second.size() > maxBytes) return FileRead::TooLarge;
  bytes = it->second;
  return FileRead::Done;
}

namespace {

// Keeps the closing slash: "/etc/a.ini" gives "/etc/". With no slash, rfind gives npos, npos + 1
// wraps to 0 and the result is empty.
std::string directoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

}  // namespace

SettingsRead SimProcess::readSettingsFile(const std::string& path, std::size_t maxBytes,
                                          std::vector<std::uint8_t>& bytes) {
  reads.push_back(path);
  if (path.empty() || path.back() == '/' || directories.count(path)) return SettingsRead::Directory;
  auto it = files.find(path);
  if (it == files.end()) return SettingsRead::Missing;
  if (it->second.size() > maxBytes) return SettingsRead::TooLarge;
  if (unreadable.count(path)) return SettingsRead::Unreadable;
  bytes = it->second;
  return SettingsRead::Done;
}

DWORD SimProcess::replaceFile(const std::string& path, const std::string& text) {
  if (path.empty() || path.back() == '/' || directories.count(path)) return ERROR_ACCESS_DENIED;
  if (readOnlyDirectories.count(directoryOf(path))) return ERROR_ACCESS_DENIED;
  replaces.push_back(path);
  files[path].assign(text.begin(), text.end());
  // Saving lifts the unreadable mark, so the new content can be read.
  unreadable.erase(path);
  return ERROR_SUCCESS;
}

bool SimProcess::moveAside(const std::string& path, std::string& movedTo) {
  movedTo.clear();
  if (unmovable.count(path)) return false;
  auto it = files.find(path);
  // Nothing to move counts as success, with movedTo left empty.
  if (it == files.end()) return true;
  // Takes the first free name, trying ".bad", then ".bad.1", then ".bad.2", so a file moved aside
  // earlier is not overwritten.
  for (int i = 0;; ++i) {
    std::string to = path + ".bad";
    if (i > 0) to += "." + std::to_string(i);
    if (files.count(to)) continue;
    files[to] = std::move(it->second);
    files.erase(path);
    unreadable.erase(path);
    movedTo = to;
    return true;
  }
}

}  // namespace lumbra::sim
