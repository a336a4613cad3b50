// The simulated process: a settable program path and id, and files kept in
// memory by name, so tests never touch the disk or change directory. Saved
// files go into the same map.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/process_host.h"

namespace lumbra::sim {

class SimProcess : public ProcessHost {
 public:
  std::string programPath() override { return program; }
  DWORD processId() override { return id; }
  // A name is looked up as given: "2.ico" and "./2.ico" are two files.
  FileRead readFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) override;
  // A bare name in `files` (the current directory) first, else its copy in
  // `programFiles`.
  FileRead readProgramFile(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) override;
  SettingsRead readSettingsFile(const std::string& path, std::size_t maxBytes,
                                std::vector<std::uint8_t>& bytes) override;
  // Refused for a name in a read-only directory or one of `directories`.
  DWORD replaceFile(const std::string& path, const std::string& text) override;
  bool directoryWritableByUserAlone(const std::string& dir) override {
    return !readOnlyDirectories.count(dir) && !sharedDirectories.count(dir);
  }
  bool installedProgramDirectory(const std::string& dir) override { return installedDirectories.count(dir) > 0; }
  std::string userConfigDirectory() override { return configDirectory; }
  bool moveAside(const std::string& path, std::string& movedTo) override;

  std::string program = "/usr/bin/lumbra";
  DWORD id = 4242;
  // The files there are, by name.
  std::map<std::string, std::vector<std::uint8_t>> files;
  // The program's own copies of the files it ships, by bare name.
  std::map<std::string, std::vector<std::uint8_t>> programFiles;
  // Names whose reads fail after the open.
  std::set<std::string> unreadable;
  // Every name asked for, in order.
  std::vector<std::string> reads;

  std::string configDirectory = "/home/user/.config/lumbra/";
  // Directories (with their closing '/') where the user can't write.
  std::set<std::string> readOnlyDirectories;
  // Directories (with their closing '/') the user can write in but so can
  // others, or that are another user's (a shared /tmp).
  std::set<std::string> sharedDirectories;
  // Directories (with their closing '/') of an installed copy of the program.
  std::set<std::string> installedDirectories{"/usr/bin/"};
  // Names that are directories, not files (a name ending in '/' always is).
  std::set<std::string> directories;
  // Files that can't be moved aside.
  std::set<std::string> unmovable;
  // Every file replaced, in order.
  std::vector<std::string> replaces;
};

}  // namespace lumbra::sim
