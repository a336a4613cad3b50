// This process on Linux: the program file from /proc/self/exe, the process
// id, files read through a descriptor cache that the kernel's file notices
// keep honest, and settings files read and saved straight on the disk.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/process_host.h"
#include "platform/linux/install_places.h"
#include "platform/linux/local_files.h"

namespace lumbra::linuxp {

class LinuxProcess : public ProcessHost {
 public:
  // Without notices (null) every read looks at the file. `installed`: where
  // an installed copy of the program lies.
  explicit LinuxProcess(InotifyNotices* notices = nullptr, InstallPlaces installed = InstallPlaces::Default());

  std::string programPath() override;
  DWORD processId() override;
  FileRead readFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) override;
  // The program's own copy is looked for as program_data_places.h says.
  FileRead readProgramFile(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) override;
  SettingsRead readSettingsFile(const std::string& path, std::size_t maxBytes,
                                std::vector<std::uint8_t>& bytes) override;
  // A settings file kept elsewhere through a symbolic link stays there.
  DWORD replaceFile(const std::string& path, const std::string& text) override;
  bool directoryWritableByUserAlone(const std::string& dir) override;
  bool installedProgramDirectory(const std::string& dir) override;
  std::string userConfigDirectory() override;
  bool moveAside(const std::string& path, std::string& movedTo) override;

 private:
  std::string programFilePlace(const std::string& name);

  InotifyNotices* notices_;
  LocalFiles files_;
  InstallPlaces installed_;
  // Where the program's own files are; found at the first read, since
  // neither the program file nor the environment moves meanwhile.
  std::optional<std::vector<std::string>> ownDirectories_;
  // Bare names last read from the current directory, watched there, with
  // the notices' count of changes before they were looked for: while the
  // count stands the name is still there and is read from there again.
  std::map<std::string, std::uint64_t> inCurrentDirectory_;
};

}  // namespace lumbra::linuxp
