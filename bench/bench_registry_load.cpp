// Loading a registry file that holds one large binary value, as our own
// writer puts it: a hex list wrapped every 25 bytes or so, so the value is
// one logical line of many continued ones. Loading must grow linearly with
// the file; the program's window waits for it at start.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/kernel/regedit4.h"
#include "platform/core/kernel/registry_store.h"
#include "platform/linux/registry_file_store.h"

namespace fs = std::filesystem;

namespace {

using namespace lumbra;

constexpr const char* kRoot = "HKEY_CURRENT_USER";
// The largest file the per-user store reads.
constexpr std::size_t kFileCap = 16 * 1024 * 1024;

std::string textWithOneValue(std::size_t bytes) {
  RegistryTree tree;
  std::vector<BYTE> data(bytes);
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>(i * 131 + 7);
  tree.create("Software\\lumbra").setValue("blob", RegBinary(std::move(data)));
  return WriteRegedit4(tree, kRoot);
}

// The text of the largest value whose file the store still reads.
std::string textAtTheFileCap() {
  // Each byte takes about 3.2 characters ("xx," and a line break every 25).
  std::size_t bytes = kFileCap * 10 / 32;
  std::string text = textWithOneValue(bytes);
  while (text.size() > kFileCap) text = textWithOneValue(bytes -= 64 * 1024);
  return text;
}

// The reader alone, on the text in memory; the argument is the value's size.
void BM_ParseRegedit4(benchmark::State& state) {
  const std::string text = textWithOneValue(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    RegistryTree tree = ParseRegedit4(text, kRoot);
    benchmark::DoNotOptimize(tree.find("Software\\lumbra"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["file_MiB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ParseRegedit4)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// What the program does at start: the per-user store reads its file, here
// one just under the store's size limit.
void BM_FileRegistryStoreLoadAtTheCap(benchmark::State& state) {
  std::string tmpl = (fs::temp_directory_path() / "lumbra-bench-reg-XXXXXX").string();
  const fs::path dir = mkdtemp(tmpl.data());
  const fs::path file = dir / "registry.reg";
  const std::string text = textAtTheFileCap();
  std::ofstream(file, std::ios::binary) << text;
  for (auto _ : state) {
    linuxp::FileRegistryStore store(file.string());
    if (!store.loadError().empty()) {
      state.SkipWithError(store.loadError().c_str());
      break;
    }
    benchmark::DoNotOptimize(store.tree().find("Software\\lumbra"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["file_MiB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  fs::remove_all(dir);
}
BENCHMARK(BM_FileRegistryStoreLoadAtTheCap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
