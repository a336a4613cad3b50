// Time of the main window's close handler on the Linux backend: the four
// registry settings written (each an atomic replace of the per-user
// registry file), the title bar put back and the window narrowed, and the
// position saved (four keys, each an atomic replace of the position file).
// Runs on Qt's offscreen platform in a directory of its own (the benchmark's
// main gives it a configuration directory of its own too), so nothing of
// the user's is touched.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>

#include "app/Unit1.h"
#include "bench/offscreen_main.h"
#include "platform/linux/linux_backend.h"

namespace fs = std::filesystem;

namespace {

void BM_FormCloseQuery(benchmark::State& state) {
  using namespace lumbra;
  const fs::path dir = fs::temp_directory_path() / ("lumbra-bench-close-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const char* name : {"1.ico", "2.ico", "3.ico"})
    fs::copy_file(fs::path(LUMBRA_RESOURCES) / name, dir / name, fs::copy_options::overwrite_existing);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  {
    linuxp::LinuxBackend backend;
    Application()->Initialize();
    Application()->CreateForm(Form1);
    Form1->Timer1->SetEnabled(false);
    int left = 0;
    for (auto _ : state) {
      // The window has moved since the last save, as before a real close.
      Form1->SetLeft(left ^= 1);
      bool canClose = true;
      Form1->FormCloseQuery(Form1, canClose);
    }
    // The position file lands beside this program, as the rule is.
    fs::remove(Form1->pos->PositionFilePath());
    Form1 = nullptr;
  }
  fs::current_path(old);
  fs::remove_all(dir);
}
BENCHMARK(BM_FormCloseQuery)->Unit(benchmark::kMicrosecond);

}  // namespace

LUMBRA_OFFSCREEN_BENCHMARK_MAIN()
