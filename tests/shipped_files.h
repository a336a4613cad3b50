// The program's own files from the source tree (resources/), as bytes: what
// tests give the simulated machine's files in place of the real ones.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumbra {

inline std::filesystem::path ShippedFilePath(const std::string& name) {
  return std::filesystem::path(LUMBRA_FIXTURES).parent_path().parent_path() / "resources" / name;
}

inline std::vector<std::uint8_t> ShippedFile(const std::string& name) {
  std::ifstream in(ShippedFilePath(name), std::ios::binary);
  if (!in) throw std::runtime_error("no shipped file " + name);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The three band pictures the sampling tick loads by bare name, given to a
// simulated process's files.
template <typename Files>
void ShipIconFiles(Files& files) {
  for (const char* name : {"1.ico", "2.ico", "3.ico"}) files[name] = ShippedFile(name);
}

}  // namespace lumbra
