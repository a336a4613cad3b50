// The main() of a benchmark that needs a Qt application: Qt's offscreen
// platform unless the environment names another, no display needed.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#define LUMBRA_OFFSCREEN_BENCHMARK_MAIN()      \
  int main(int argc, char** argv) {            \
    setenv("QT_QPA_PLATFORM", "offscreen", 0); \
    int qtArgc = 1;                            \
    char* qtArgv[] = {argv[0], nullptr};       \
    QApplication qt(qtArgc, qtArgv);           \
    benchmark::Initialize(&argc, argv);        \
    benchmark::RunSpecifiedBenchmarks();       \
    benchmark::Shutdown();                     \
    return 0;                                  \
  }
