// One full repaint of the main window (wide, everything shown) on the
// simulated machine, with its six effect labels, beside the same window
// whose six effect labels are replaced by plain labels of the same place,
// caption and font: what the three layers cost on top of one.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/Unit1.h"
#include "bench/offscreen_main.h"
#include "platform/sim/sim_machine.h"

namespace {

using namespace lumbra;

constexpr int kWideClientWidth = 389;

std::vector<std::uint8_t> resource(const char* name) {
  std::ifstream in(std::string(LUMBRA_RESOURCES) + "/" + name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A plain label in place of an effect label: same place, caption, font and
// alignment; the effect label is hidden.
void replaceWithPlainLabel(TLabelEffect* effect) {
  auto* plain = new TLabel(Form1);
  plain->SetParent(effect->Parent());
  plain->SetAutoSize(false);
  plain->SetBounds(effect->Left(), effect->Top(), effect->Width(), effect->Height());
  plain->SetAlignment(effect->Alignment());
  plain->SetCaption(effect->Caption());
  plain->Font().Assign(effect->Font());
  plain->SetTransparent(true);
  effect->SetVisible(false);
}

void paintMainWindow(benchmark::State& state, bool effectLabels) {
  sim::SimMachine m;
  for (const char* name : {"1.ico", "2.ico", "3.ico"}) m.process.files[name] = resource(name);
  Application()->Initialize();
  Application()->CreateForm(Form1);
  Form1->Timer1->SetEnabled(false);
  Form1->SetClientWidth(kWideClientWidth);
  if (!effectLabels)
    for (TLabelEffect* l :
         {Form1->titlebar, Form1->t, Form1->expand, Form1->topper, Form1->LabelEffect3, Form1->LabelEffect1})
      replaceWithPlainLabel(l);
  QImage image;
  Form1->PaintTo(image);  // fonts resolved once, as on screen after the first paint
  for (auto _ : state) {
    Form1->PaintTo(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  Form1 = nullptr;
}

void BM_MainWindowPaint_EffectLabels(benchmark::State& state) { paintMainWindow(state, true); }
void BM_MainWindowPaint_PlainLabels(benchmark::State& state) { paintMainWindow(state, false); }
BENCHMARK(BM_MainWindowPaint_EffectLabels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainWindowPaint_PlainLabels)->Unit(benchmark::kMicrosecond);

}  // namespace

LUMBRA_OFFSCREEN_BENCHMARK_MAIN()
