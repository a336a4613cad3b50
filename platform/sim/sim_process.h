// The simulated process: a settable program path and id, and files kept in
// memory by name, so tests never touch the disk or change directory.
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

  std::string program = "/usr/bin/lumbra";
  DWORD id = 4242;
  // The files there are, by name.
  std::map<std::string, std::vector<std::uint8_t>> files;
  // Names whose reads fail after the open.
  std::set<std::string> unreadable;
  // Every name asked for, in order.
  std::vector<std::string> reads;
};

}  // namespace lumbra::sim
