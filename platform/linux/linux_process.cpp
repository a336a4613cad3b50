#include "platform/linux/linux_process.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace lumbra::linuxp {

LinuxProcess::LinuxProcess(InotifyNotices* notices) : files_(notices) {}

std::string LinuxProcess::programPath() {
  std::error_code failed;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? std::string() : p.string();
}

DWORD LinuxProcess::processId() { return static_cast<DWORD>(::getpid()); }

FileRead LinuxProcess::readFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
  return files_.read(path, maxBytes, bytes);
}

}  // namespace lumbra::linuxp
