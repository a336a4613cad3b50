// Cost of one TSysInfo32::Refresh on the real machine: /proc reads, the
// password database, and the registration read through the machine view.
// The sampling cycle runs it every 100 ms by default.
#include <benchmark/benchmark.h>

#include "platform/core/platform.h"
#include "platform/linux/machine_view.h"
#include "platform/linux/proc_system_facts.h"
#include "probes/sysinf32.h"

namespace {

using namespace lumbra;

// The Linux system facts and machine view, without any windowing.
class FactsBackend : public Backend {
 public:
  FactsBackend() {
    Platform p;
    p.system = &facts;
    p.machineRegistry = &view;
    install(p);
  }
  ~FactsBackend() override { uninstall(); }
  linuxp::ProcSystemFacts facts;
  linuxp::MachineView view;
};

void BM_SysInfo32Refresh(benchmark::State& state) {
  FactsBackend backend;
  TSysInfo32 info(nullptr);
  for (auto _ : state) {
    info.Refresh();
    benchmark::DoNotOptimize(info.MemoryAvailPhys());
  }
}
BENCHMARK(BM_SysInfo32Refresh);

void BM_SysInfo32Create(benchmark::State& state) {
  FactsBackend backend;
  for (auto _ : state) {
    TSysInfo32 info(nullptr);
    benchmark::DoNotOptimize(info.OSVersion().size());
  }
}
BENCHMARK(BM_SysInfo32Create);

}  // namespace

BENCHMARK_MAIN();
