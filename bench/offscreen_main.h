// The main() of a benchmark that needs a Qt application: Qt's offscreen
// platform unless the environment names another, no display needed. The
// benchmark gets a runtime and a configuration directory of its own, so a
// running Lumbra never makes its main window a second copy that halts, and
// the user's settings are never read or written.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace lumbra::bench {

// A private directory (0700) that goes with the benchmark.
class OwnDirectories {
 public:
  OwnDirectories() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumbra-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    root_ = pattern;
    std::filesystem::create_directory(root_ / "runtime");
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
    std::filesystem::create_directory(root_ / "config");
    setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  ~OwnDirectories() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  OwnDirectories(const OwnDirectories&) = delete;
  OwnDirectories& operator=(const OwnDirectories&) = delete;

 private:
  std::filesystem::path root_;
};

}  // namespace lumbra::bench

#define LUMBRA_OFFSCREEN_BENCHMARK_MAIN()      \
  int main(int argc, char** argv) {            \
    setenv("QT_QPA_PLATFORM", "offscreen", 0); \
    lumbra::bench::OwnDirectories own;         \
    int qtArgc = 1;                            \
    char* qtArgv[] = {argv[0], nullptr};       \
    QApplication qt(qtArgc, qtArgv);           \
    benchmark::Initialize(&argc, argv);        \
    benchmark::RunSpecifiedBenchmarks();       \
    benchmark::Shutdown();                     \
    return 0;                                  \
  }
