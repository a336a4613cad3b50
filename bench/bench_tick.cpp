// CPU cost of one sampling tick of the main window on the Linux backend:
// the system-information refresh, six probe calls on the kernel tables, the
// gauges, one icon file read from disk and the tooltip sent to the tray.
// Runs on Qt's offscreen platform (no display needed); the tray is then
// absent, so the last step costs the comparison, not the D-Bus/X call.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "app/Unit1.h"
#include "platform/linux/linux_backend.h"

namespace fs = std::filesystem;

namespace {

void BM_SamplingTick(benchmark::State& state) {
  using namespace lumbra;
  // The icon files are read by bare name from the working directory.
  fs::path dir = fs::temp_directory_path() / ("lumbra-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const char* name : {"1.ico", "2.ico", "3.ico"})
    fs::copy_file(fs::path(LUMBRA_RESOURCES) / name, dir / name, fs::copy_options::overwrite_existing);
  fs::path old = fs::current_path();
  fs::current_path(dir);
  {
    linuxp::LinuxBackend backend;
    Application()->Initialize();
    Application()->CreateForm(Form1);
    Form1->Timer1->SetEnabled(false);  // ticks are driven by the benchmark
    for (auto _ : state) Form1->Timer1Timer(nullptr);
    Form1 = nullptr;
  }
  fs::current_path(old);
  fs::remove_all(dir);
}
BENCHMARK(BM_SamplingTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication qt(qtArgc, qtArgv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
