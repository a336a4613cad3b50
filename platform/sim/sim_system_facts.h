// Settable facts of the simulated machine; each query can be made to fail.
// The defaults describe a Windows 98 machine with 64 MB and a Pentium.
#pragma once

#include <string>

#include "platform/core/system_facts.h"

namespace lumbra::sim {

class SimSystemFacts : public SystemFacts {
 public:
  SimSystemFacts();

  MemoryFacts memoryStatus() override;
  std::optional<VersionFacts> version() override;
  std::optional<std::string> loginUserName() override;
  ProcessorFacts processor() override;

  MemoryFacts memory;
  VersionFacts versionInfo;
  std::string userName = "user";
  ProcessorFacts processorInfo;

  // A failing memory query passes on no figure; a failing processor query
  // reports an unknown architecture.
  bool failMemory = false;
  bool failVersion = false;
  bool failUserName = false;
  bool failProcessor = false;

  // How many times each query was made.
  int memoryReads = 0;
  int versionReads = 0;
  int userNameReads = 0;
  int processorReads = 0;
};

}  // namespace lumbra::sim
