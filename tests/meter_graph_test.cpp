// The traffic meter's frame and scrolling graph, painted into images; the
// samples come from scripted dial-up ticks on the simulated machine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/vcl/forms.h"
#include "platform/sim/sim_machine.h"
#include "probes/intermet.h"

using namespace lumbra;

namespace {

class Meter : public TInterMeter {
 public:
  using TInterMeter::HistoryBitmap;
  using TInterMeter::Scale;
  using TInterMeter::TInterMeter;
};

constexpr DWORD kPid = 733;

class MeterGraph : public ::testing::Test {
 protected:
  // The main window's meter: 91 x 26, black, red in, lime out.
  MeterGraph() {
    meter->SetBounds(46, 150, 91, 26);
    meter->SetDisplayColor(clBlack);
    meter->SetInColor(clRed);
    meter->SetOutColor(clLime);
  }

  // One tick carrying this much traffic; the first one finds the link
  // (at 14400 bit/s, which keeps the scale at 1800).
  void traffic(DWORD received, DWORD sent, DWORD speed = 14400) {
    if (!link) {
      m.dialup.AddProcess(kPid, "/usr/sbin/pppd");
      link = m.dialup.ShowLink(kPid, speed, 0, 0);
    }
    auto& s = m.dialup.link(link).status;
    s.received += received;
    s.sent += sent;
    m.Advance(1000);
  }

  QImage paint() {
    QImage image;
    meter->PaintTo(image);
    return image;
  }

  // One column of the graph from the top row down: D display, I in, O out.
  std::string column(const QImage& image, int graphX) const {
    std::string s;
    for (int y = 3; y < image.height() - 3; ++y) {
      TColor c = QRgbToColor(image.pixel(graphX + 3, y));
      s += c == ColorToRGB(meter->DisplayColor()) ? 'D'
           : c == ColorToRGB(meter->InColor())    ? 'I'
           : c == ColorToRGB(meter->OutColor())   ? 'O'
                                                  : '?';
    }
    return s;
  }
  static std::string rows(int d, int i, int o) {
    return std::string(static_cast<std::size_t>(d), 'D') + std::string(static_cast<std::size_t>(i), 'I') +
           std::string(static_cast<std::size_t>(o), 'O');
  }

  sim::SimMachine m;
  std::unique_ptr<Meter> meter = std::make_unique<Meter>(nullptr);
  HANDLE link = 0;
};

TColor at(const QImage& image, int x, int y) { return QRgbToColor(image.pixel(x, y)); }

}  // namespace

TEST_F(MeterGraph, ThreeHundredBytesSentFillTheTwoBottomRows) {
  traffic(0, 300);
  QImage image = paint();
  ASSERT_EQ(image.size(), QSize(91, 26));
  EXPECT_EQ(meter->HistoryBitmap->Width(), 85);
  EXPECT_EQ(meter->HistoryBitmap->Height(), 20);
  // y1 = 20 - 20 * 300 / 1800 = 17.
  EXPECT_EQ(column(image, 84), rows(18, 0, 2));
  for (int x = 0; x < 84; ++x) ASSERT_EQ(column(image, x), rows(20, 0, 0)) << x;
}

TEST_F(MeterGraph, AFullScaleOfReceivedBytesLeavesOnlyTheTopRow) {
  traffic(1800, 0);
  EXPECT_EQ(column(paint(), 84), rows(1, 19, 0));
}

TEST_F(MeterGraph, ReceivedStacksOnSent) {
  // 900 received on 180 sent: y1 = 18, y2 = 18 - 10 = 8.
  traffic(900, 180);
  EXPECT_EQ(column(paint(), 84), rows(9, 10, 1));
  // More than the scale is cut at the top row.
  traffic(5000, 3000);
  EXPECT_EQ(column(paint(), 84), rows(1, 0, 19));
}

TEST_F(MeterGraph, AZeroSampleIsASentByteShownOnlyAtASmallScale) {
  traffic(0, 0, 80);  // a link at 80 bit/s: scale 10
  ASSERT_EQ(meter->Scale, 10);
  QImage image = paint();
  // 20 * 1 / 10 = 2: one row of out colour.
  EXPECT_EQ(column(image, 84), rows(19, 0, 1));
  EXPECT_EQ(column(image, 0), rows(19, 0, 1));
}

TEST_F(MeterGraph, ANegativeSampleIsAnEmptyColumn) {
  traffic(3000, 3000);
  auto& s = m.dialup.link(link).status;
  s.received = 10;  // a new connection starts again from nothing
  s.sent = 10;
  m.Advance(1000);
  QImage image = paint();
  EXPECT_EQ(column(image, 84), rows(20, 0, 0));
  EXPECT_NE(column(image, 83), rows(20, 0, 0));
}

TEST_F(MeterGraph, EachTickMovesTheGraphOneColumn) {
  traffic(0, 300);
  QImage first = paint();
  traffic(1800, 0);
  QImage second = paint();
  EXPECT_EQ(column(second, 84), rows(1, 19, 0));
  EXPECT_EQ(column(second, 83), rows(18, 0, 2));
  for (int x = 0; x < 83; ++x) ASSERT_EQ(column(second, x), column(first, x + 1)) << x;
}

TEST_F(MeterGraph, PaintsTheMeterDidNotAskForLeaveTheGraphInPlace) {
  // The form paints every control whenever anything on it changes.
  TForm form(nullptr);
  form.SetClientWidth(200);
  form.SetClientHeight(200);
  meter->SetParent(&form);
  traffic(0, 300);
  QImage a, b, c;
  form.PaintTo(a);
  form.PaintTo(b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(QRgbToColor(a.pixel(46 + 3 + 84, 150 + 3 + 19)), ColorToRGB(clLime));
  traffic(0, 0);
  form.PaintTo(c);
  EXPECT_EQ(QRgbToColor(c.pixel(46 + 3 + 83, 150 + 3 + 19)), ColorToRGB(clLime));
  EXPECT_EQ(QRgbToColor(c.pixel(46 + 3 + 84, 150 + 3 + 19)), ColorToRGB(clBlack));
  meter->SetParent(nullptr);
}

TEST_F(MeterGraph, AColourWriteRedrawsEveryColumnInPlace) {
  traffic(1800, 0);
  traffic(0, 300);
  paint();
  meter->SetInColor(clBlue);
  meter->SetOutColor(clYellow);
  QImage image = paint();
  EXPECT_EQ(column(image, 83), rows(1, 19, 0));
  EXPECT_EQ(at(image, 3 + 83, 3 + 10), ColorToRGB(clBlue));
  EXPECT_EQ(column(image, 84), rows(18, 0, 2));
  EXPECT_EQ(at(image, 3 + 84, 3 + 19), ColorToRGB(clYellow));
  // The display colour too, over the whole graph.
  meter->SetDisplayColor(clNavy);
  image = paint();
  EXPECT_EQ(at(image, 3, 3), ColorToRGB(clNavy));
  EXPECT_EQ(column(image, 83), rows(1, 19, 0));
}

TEST_F(MeterGraph, ResizingRedrawsTheWholeGraphAtTheNewSize) {
  traffic(1800, 0);
  traffic(0, 300);
  paint();
  meter->SetBounds(46, 150, 50, 46);
  QImage image = paint();
  ASSERT_EQ(image.size(), QSize(50, 46));
  EXPECT_EQ(meter->HistoryBitmap->Width(), 44);
  EXPECT_EQ(meter->HistoryBitmap->Height(), 40);
  // Newest at the right: 300 sent on 40 rows is 40 * 300 / 1800 = 6 -> rows 35..39.
  EXPECT_EQ(column(image, 43), rows(35, 0, 5));
  EXPECT_EQ(column(image, 42), rows(1, 39, 0));
}

TEST_F(MeterGraph, TheFrameIsThreeRingsInTheBevelsColours) {
  struct Case {
    TPanelBevel bevel;
    TColor a, b;  // top and left, bottom and right
  } cases[] = {
      {TBevelCut::bvLowered, clBtnShadow, cl3DLight},
      {TBevelCut::bvRaised, cl3DLight, clBtnShadow},
      {TBevelCut::bvNone, clBtnFace, clBtnFace},
  };
  for (const Case& c : cases) {
    meter->SetBevelOuter(c.bevel);
    QImage image = paint();
    TColor a = ColorToRGB(c.a), b = ColorToRGB(c.b);
    int W = 91, H = 26;
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(at(image, W / 2, i), a);
      EXPECT_EQ(at(image, i, H / 2), a);
      EXPECT_EQ(at(image, W / 2, H - 1 - i), b);
      EXPECT_EQ(at(image, W - 1 - i, H / 2), b);
      // Corners: the line rule gives both top ones to A, both bottom ones to B.
      EXPECT_EQ(at(image, i, i), a);
      EXPECT_EQ(at(image, W - 1 - i, i), a);
      EXPECT_EQ(at(image, i, H - 1 - i), b);
      EXPECT_EQ(at(image, W - 1 - i, H - 1 - i), b);
    }
    EXPECT_EQ(at(image, 3, 3), ColorToRGB(clBlack));
  }
}

TEST_F(MeterGraph, ANarrowMeterHasOnlyItsFrame) {
  for (int w : {6, 4, 1, 0}) {
    meter->SetBounds(0, 0, w, 26);
    QImage image = paint();
    if (w >= 2) {
      EXPECT_EQ(at(image, 0, 13), ColorToRGB(clBtnShadow)) << w;
    }
    traffic(0, 300);
    paint();
  }
  meter->SetBounds(0, 0, 91, 6);
  EXPECT_EQ(at(paint(), 45, 0), ColorToRGB(clBtnShadow));
}

TEST_F(MeterGraph, AGraphWiderThanTheRingShowsItAgain) {
  traffic(0, 300);
  meter->SetBounds(0, 0, 1024 + 10 + 6, 26);
  QImage image = paint();
  EXPECT_EQ(column(image, 1033), rows(18, 0, 2));
  EXPECT_EQ(column(image, 1033 - 1024), rows(18, 0, 2));
  EXPECT_EQ(column(image, 1032), rows(20, 0, 0));
}
