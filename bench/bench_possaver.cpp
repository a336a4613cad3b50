// One SavePosition of the position saver on the Linux file provider: four
// keys, each a read of the file and, when its value changed, an atomic
// replace (temporary file, fsync, rename, fsync of the directory). The main
// window pays this at every close. The program's directory is a temporary
// one on the disk; the form lives on the simulated display, which costs
// nothing here.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "bench/offscreen_main.h"
#include "platform/core/platform.h"
#include "platform/core/vcl/forms.h"
#include "platform/linux/linux_process.h"
#include "platform/sim/sim_machine.h"
#include "shell/PosSaver.h"

namespace fs = std::filesystem;

namespace {

using namespace lumbra;

// The real file provider, for a program file placed in `dir`.
class ProgramIn : public linuxp::LinuxProcess {
 public:
  explicit ProgramIn(const fs::path& dir) : program_((dir / "lumbra").string()) {}
  std::string programPath() override { return program_; }

 private:
  std::string program_;
};

class FilesOnDisk : public Backend {
 public:
  explicit FilesOnDisk(const fs::path& dir) : process(dir) {
    Platform p;
    p.events = &clock;
    p.display = &display;
    p.process = &process;
    install(p);
  }
  ~FilesOnDisk() override { uninstall(); }

  sim::SimClock clock;
  sim::SimDisplay display;
  ProgramIn process;
};

// Argument 1: every key changes, four replaces; 0: the file already holds
// the place, four reads and no replace.
void BM_SavePosition(benchmark::State& state) {
  const bool moved = state.range(0) != 0;
  std::string tmpl = (fs::temp_directory_path() / "lumbra-bench-ini-XXXXXX").string();
  const fs::path dir = mkdtemp(tmpl.data());
  {
    FilesOnDisk backend(dir);
    TForm form(nullptr);
    auto* pos = new TPosSaver(&form);
    pos->SetIniName("lumbra.ini");
    int round = 0;
    for (auto _ : state) {
      if (moved) {
        state.PauseTiming();
        const int d = ++round % 2;
        form.SetBounds(10 + d, 20 + d, 160 + d, 290 + d);
        state.ResumeTiming();
      }
      pos->SavePosition();
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_SavePosition)->Arg(1)->Arg(0)->ArgName("moved")->Unit(benchmark::kMicrosecond);

}  // namespace

LUMBRA_OFFSCREEN_BENCHMARK_MAIN()
