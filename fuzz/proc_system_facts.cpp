// The system-facts readers over a /proc stand-in: meminfo, self/statm,
// cpuinfo and sys/kernel/osrelease. The first byte of an input picks the
// file it becomes; the others hold a machine's usual text.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fixture_tree.h"
#include "platform/linux/proc_system_facts.h"

namespace {

constexpr lumbra::fuzz::TreeFile kFiles[] = {
    {"meminfo", "MemTotal:       16314124 kB\nMemFree:  1 kB\nMemAvailable:   12000000 kB\nSwapTotal: 2097148 kB\n"
                "SwapFree: 2097148 kB\n"},
    {"self/statm", "70000 3000 2000 100 0 9000 0\n"},
    {"cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 142\nstepping\t: 10\n\n"},
    {"sys/kernel/osrelease", "6.1.0-18-amd64\n"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumbra;
  static lumbra::fuzz::FixtureTree tree;
  const std::string_view input = lumbra::fuzz::WriteTreeWithInput(tree, kFiles, data, size);

  linuxp::ProcSystemFacts::Sources sources;
  sources.procRoot = tree.root();
  sources.machine = "x86_64";
  sources.unameRelease = [] { return std::optional<std::string>("6.1.0"); };
  sources.loginName = [] { return std::optional<std::string>("fuzz"); };
  linuxp::ProcSystemFacts facts(std::move(sources));

  const MemoryFacts m = facts.memoryStatus();
  if (m.physValid && m.availPhys > m.totalPhys) std::abort();
  if (m.virtualValid && m.availVirtual > m.totalVirtual) std::abort();
  (void)facts.version();
  (void)facts.processor();
  (void)linuxp::ParseKernelRelease(std::string(input));
  return 0;
}
