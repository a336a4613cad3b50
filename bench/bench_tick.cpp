// CPU cost of one sampling tick of the main window on the Linux backend:
// the system-information refresh, six probe calls on the kernel tables, the
// gauges, one icon file read from disk and the tooltip sent to the tray.
// Runs on Qt's offscreen platform (no display needed); the tray is then
// absent, so the last step costs the comparison, not the D-Bus/X call.
// With a screen reader (reader:1) the tick also tells it of each change over
// AT-SPI: that needs a display and the accessibility bus marked on
// (bench/a11y_tick.sh starts both).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/Unit1.h"
#include "bench/offscreen_main.h"
#include "platform/core/kernel/dialup_link.h"
#include "platform/linux/default_route.h"
#include "platform/linux/linux_backend.h"

namespace fs = std::filesystem;

namespace {

// The processor time of the tick alone (this thread's CPU clock), either
// back to back (warm caches) or, as in the running program, 100 ms after
// the previous one (cold caches; the sleep is not counted).
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// How long Qt's bridge may take to hear that the accessibility bus is on.
constexpr int kBridgeWaitMs = 5000;

// What a screen reader does when it first looks at the program: it reads
// every object of every window, which makes their interfaces.
void readTree(QAccessibleInterface* iface) {
  if (!iface) return;
  (void)iface->text(QAccessible::Name);
  for (int i = 0; i < iface->childCount(); ++i) readTree(iface->child(i));
}

bool readerListening() {
  QElapsedTimer waited;
  waited.start();
  while (!QAccessible::isActive() && waited.elapsed() < kBridgeWaitMs) QApplication::processEvents();
  if (!QAccessible::isActive()) return false;
  for (QWidget* w : QApplication::topLevelWidgets()) readTree(QAccessible::queryAccessibleInterface(w));
  return true;
}

void BM_SamplingTick(benchmark::State& state) {
  using namespace lumbra;
  const bool cold = state.range(0) != 0;
  const bool reader = state.range(1) != 0;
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
    if (reader) Form1->Show();
    if (reader && !readerListening()) {
      state.SkipWithError("no screen reader's bus: run under bench/a11y_tick.sh");
    } else {
      for (auto _ : state) {
        if (!cold) {
          Form1->Timer1Timer(nullptr);
          continue;
        }
        ::usleep(100000);
        const double start = threadCpuSeconds();
        Form1->Timer1Timer(nullptr);
        state.SetIterationTime(threadCpuSeconds() - start);
      }
    }
    Form1 = nullptr;
  }
  fs::current_path(old);
  fs::remove_all(dir);
}
BENCHMARK(BM_SamplingTick)->Args({0, 0})->ArgNames({"cold", "reader"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SamplingTick)
    ->Args({1, 0})
    ->ArgNames({"cold", "reader"})
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SamplingTick)->Args({0, 1})->ArgNames({"cold", "reader"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SamplingTick)
    ->Args({1, 1})
    ->ArgNames({"cold", "reader"})
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

// The traffic meter's one-second tick on the Linux backend, by the link it
// watches: 0 the dial-up scan for pppd (none running), 1 an interface named
// (the default route's, else loopback), 2 "auto". Warm (back to back) or
// cold (1 s after the previous tick, as in the program; the sleep is not
// counted). With an interface the link is found at the first tick, so the
// ticks measured are those of a connection being read.
void BM_MeterTick(benchmark::State& state) {
  using namespace lumbra;
  const int link = static_cast<int>(state.range(0));
  const bool cold = state.range(1) != 0;
  linuxp::LinuxBackend backend;
  Application()->Initialize();
  Application()->CreateForm(Form1);
  Form1->Timer1->SetEnabled(false);
  Form1->im->SetActive(false);  // ticks are driven by the benchmark
  std::string name = linuxp::DefaultRoute().interface();
  if (name.empty()) name = "lo";
  if (link == 1) SelectDialupLink(name);
  if (link == 2) SelectDialupLink(kDialupLinkAuto);
  Form1->im->MeterTick(nullptr);
  for (auto _ : state) {
    if (!cold) {
      Form1->im->MeterTick(nullptr);
      continue;
    }
    ::usleep(1000000);
    const double start = threadCpuSeconds();
    Form1->im->MeterTick(nullptr);
    state.SetIterationTime(threadCpuSeconds() - start);
  }
  state.SetLabel(link == 0 ? "pppd scan" : link == 1 ? name : "auto (" + name + ")");
  Form1 = nullptr;
}
BENCHMARK(BM_MeterTick)->ArgsProduct({{0, 1, 2}, {0}})->ArgNames({"link", "cold"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeterTick)
    ->ArgsProduct({{0, 1, 2}, {1}})
    ->ArgNames({"link", "cold"})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

LUMBRA_OFFSCREEN_BENCHMARK_MAIN()
