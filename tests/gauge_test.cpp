// TGauge: value rules, the split-colour percentage, and repainting only
// when the picture changes.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/gauges.h"
#include "platform/sim/sim_machine.h"

namespace lumbra {
namespace {

// Checks a gauge's arithmetic on bare gauges and its drawing on a form. The value tests write a
// range and a progress, then read back the clamped value or the percentage text. The fixture puts
// one gauge on a form inside a simulated machine, renders that form to an image for pixel checks,
// and reads the window's invalidation count to see whether a write asked for a repaint.
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

TEST(GaugeValues, ProgressStaysWithinTheRangeAndRangeWritesKeepItConsistent) {
  struct Case {
    std::int64_t min, max, write, progress;
  } cases[] = {
      {0, 100, -5, 0}, {0, 100, 150, 100}, {0, 100, 42, 42}, {10, 20, 5, 10}, {10, 20, 25, 20}, {-50, -10, 0, -10},
  };
  for (const Case& c : cases) {
    TGauge g(nullptr);
    g.SetMinValue(c.min);
    g.SetMaxValue(c.max);
    g.SetProgress(c.write);
    EXPECT_EQ(g.Progress(), c.progress) << c.min << ".." << c.max << " <- " << c.write;
  }

  // The latest range write wins and the other values give way. From 80, a maximum of 50 cuts
  // progress to 50; a minimum of 60 lifts maximum and progress to 60; a maximum of 10 pulls
  // minimum and progress down to 10.
  TGauge g(nullptr);
  g.SetProgress(80);
  g.SetMaxValue(50);
  EXPECT_EQ(g.Progress(), 50);
  g.SetMinValue(60);
  EXPECT_EQ(g.MaxValue(), 60);
  EXPECT_EQ(g.Progress(), 60);
  g.SetMaxValue(10);
  EXPECT_EQ(g.MinValue(), 10);
  EXPECT_EQ(g.Progress(), 10);
}

// The last two rows go past signed 64-bit arithmetic: kMax64 / 2 times 100 overflows, and kMin64
// to kMax64 spans 2^64 - 1. An empty range must not divide by zero.
TEST(GaugeValues, PercentDoneRoundsTowardZeroAndIsZeroForAnEmptyRange) {
  struct Case {
    std::int64_t min, max, progress;
    const char* text;
  } cases[] = {
      {0, 100, 42, "42%"},
      {0, 3, 1, "33%"},
      {0, 3, 2, "66%"},
      {0, 1000, 999, "99%"},
      {-10, 10, -5, "25%"},
      {5, 5, 5, "0%"},
      {0, 66596864, 66596864 - 229376, "99%"},
      {0, kMax64, kMax64 / 2, "49%"},
      {kMin64, kMax64, 0, "50%"},
  };
  for (const Case& c : cases) {
    TGauge g(nullptr);
    g.SetMinValue(c.min);
    g.SetMaxValue(c.max);
    // The range has to be in place first: 999 written against the default maximum of 100 would be
    // cut to 100.
    g.SetProgress(c.progress);
    EXPECT_EQ(g.PercentText(), c.text) << c.min << ".." << c.max << " at " << c.progress;
  }
}

class Gauges : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new TForm(nullptr);
    form->Handle();
    form->SetClientWidth(200);
    form->SetClientHeight(100);
    gauge = new TGauge(form);
    gauge->SetParent(form);
    gauge->SetBounds(10, 10, 86, 22);
  }
  // The form owns the gauge, so this frees both, while the simulated machine is still alive.
  void TearDown() override { delete form; }
  int Invalidations() { return m.display.windows[form->Handle()].invalidations; }
  QImage Render() {
    QImage image;
    form->PaintTo(image);
    return image;
  }

  sim::SimMachine m;
  TForm* form = nullptr;
  TGauge* gauge = nullptr;
};

TEST_F(Gauges, TextTakesTheOtherPartsColourExactlyAtTheBarsEdge) {
  gauge->SetForeColor(clLime);
  gauge->SetBackColor(clBlack);
  gauge->SetProgress(50);
  QImage image = Render();

  // Where the text's ink lies: the same text drawn alone.
  const TRect bar{11, 11, 95, 31};
  // The bar is the 86 by 22 bounds less a one-pixel border, so 84 wide: the split is at 11 + 84 *
  // 50 / 100 = 53.
  const int split = bar.left + 84 * 50 / 100;
  QImage ref(image.size(), QImage::Format_RGB32);
  ref.fill(0xFFFFFFFFu);
  {
    TCanvas c(&ref);
    c.Font().Assign(gauge->Font());
    c.Font().SetColor(clBlack);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.TextOut(bar.left + (bar.width() - c.TextWidth("50%")) / 2, bar.top + (bar.height() - c.TextHeight("50%")) / 2,
              "50%");
  }
  int inkFilled = 0, inkEmpty = 0, wrong = 0;
  for (int y = bar.top; y < bar.bottom; ++y)
    for (int x = bar.left; x < bar.right; ++x) {
      bool ink = QRgbToColor(ref.pixel(x, y)) == clBlack;
      bool filled = x < split;
      (filled ? inkFilled : inkEmpty) += ink;
      // Ink swaps the two colours: lime bar with black text left of the split, black ground with
      // lime text from it on.
      TColor want = (filled != ink) ? clLime : clBlack;
      wrong += QRgbToColor(image.pixel(x, y)) != want;
    }
  // Both sides need ink, or the swap at the split would go untested.
  EXPECT_GT(inkFilled, 0);
  EXPECT_GT(inkEmpty, 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(QRgbToColor(image.pixel(10, 10)), clBlack);
  EXPECT_EQ(QRgbToColor(image.pixel(95, 31)), clBlack);

  // A vertical bar fills from the bottom.
  gauge->SetKind(TGaugeKind::gkVerticalBar);
  // Without text, no glyph can cover the sampled pixels.
  gauge->SetShowText(false);
  QImage vertical = Render();
  EXPECT_EQ(QRgbToColor(vertical.pixel(50, 30)), clLime);
  EXPECT_EQ(QRgbToColor(vertical.pixel(50, 12)), clBlack);
}

TEST_F(Gauges, RepaintsOnlyWhenWhatIsShownChanges) {
  struct Step {
    const char* what;
    std::function<void()> write;
    bool repaint;
  } steps[] = {
      {"same progress", [&] { gauge->SetProgress(0); }, false},
      {"new progress", [&] { gauge->SetProgress(42); }, true},
      {"same fore colour", [&] { gauge->SetForeColor(clBlack); }, false},
      {"new fore colour", [&] { gauge->SetForeColor(clLime); }, true},
      {"same back colour", [&] { gauge->SetBackColor(clWhite); }, false},
      {"hint", [&] { gauge->SetHint("GDI Resources Free 58 %"); }, false},
      {"max changes the percentage", [&] { gauge->SetMaxValue(1000); }, true},
      {"progress to 42%", [&] { gauge->SetProgress(420); }, true},
      {"progress within 42%", [&] { gauge->SetProgress(421); }, false},
      {"progress to 43%", [&] { gauge->SetProgress(430); }, true},
      {"text off", [&] { gauge->SetShowText(false); }, true},
      {"narrow", [&] { gauge->SetWidth(12); }, true},
      {"bar grows", [&] { gauge->SetProgress(500); }, true},
      {"same bar, hidden text", [&] { gauge->SetProgress(510); }, false},
      {"text on", [&] { gauge->SetShowText(true); }, true},
      {"same bar, new text", [&] { gauge->SetProgress(520); }, true},
  };
  // The steps build on each other, so their order matters. At width 12 the bar is 10 pixels wide:
  // 500, 510 and 520 of 1000 all fill 5, and only visible text makes a difference.
  for (const Step& s : steps) {
    int before = Invalidations();
    s.write();
    EXPECT_EQ(Invalidations() > before, s.repaint) << s.what;
  }
  EXPECT_EQ(gauge->Progress(), 520);
}

}  // namespace
}  // namespace lumbra
