#include "platform/sim/sim_process.h"

namespace lumbra::sim {

FileRead SimProcess::readFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
  reads.push_back(path);
  auto it = files.find(path);
  if (it == files.end()) return FileRead::CannotOpen;
  if (it->second.size() > maxBytes) return FileRead::TooLarge;
  if (unreadable.count(path)) return FileRead::ReadFailed;
  bytes = it->second;
  return FileRead::Done;
}

}  // namespace lumbra::sim
