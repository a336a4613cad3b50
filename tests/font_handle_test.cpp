// Font objects by handle: the record round trip, and a canvas font that
// takes a handle (a turned font) and gives it up again.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/gdi/graphics.h"

namespace lumbra {
namespace {

LOGFONTA record(HGDIOBJ h) {
  LOGFONTA lf;
  EXPECT_EQ(GetObjectA(h, sizeof lf, &lf), 60);
  return lf;
}

TEST(FontHandle, RecordRoundTripsAndDiesWithItsOwner) {
  LOGFONTA lf;
  lf.lfHeight = -24;
  lf.lfEscapement = 900;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  std::strcpy(lf.lfFaceName, "Times New Roman");
  const HFONT h = CreateFontIndirectA(lf);
  ASSERT_NE(h, 0u);
  const LOGFONTA back = record(h);
  EXPECT_EQ(std::memcmp(&lf, &back, sizeof lf), 0);
  EXPECT_EQ(GetObjectA(h + 1000, sizeof lf, &lf), 0);
  LOGFONTA nameless;
  EXPECT_EQ(CreateFontIndirectA(nameless), 0u);

  {
    TFont font;
    font.SetColor(clRed);
    font.SetHandle(h);
    EXPECT_EQ(font.Name(), "Times New Roman");
    EXPECT_EQ(font.Height(), -24);
    EXPECT_EQ(font.Style(), fsBold | fsItalic);
    EXPECT_EQ(font.Escapement(), 900);
    EXPECT_EQ(font.Color(), clRed);
    // A colour change keeps the handle; any other change makes a new,
    // unturned one and frees the old.
    font.SetColor(clBlue);
    EXPECT_EQ(font.Handle(), h);
    font.SetHeight(-12);
    EXPECT_EQ(font.Escapement(), 0);
    EXPECT_EQ(GetObjectA(h, sizeof lf, &lf), 0);
    const HFONT own = font.Handle();
    EXPECT_EQ(record(own).lfHeight, -12);
    EXPECT_EQ(record(own).lfEscapement, 0);
    EXPECT_EQ(record(own).lfWeight, FW_BOLD);
    // A copy shares the handle; it lives while either font holds it.
    TFont copy;
    copy.Assign(font);
    EXPECT_EQ(copy.Handle(), own);
    font.SetName("Courier New");
    EXPECT_EQ(record(own).lfHeight, -12);
  }
}

// Text drawn with a turned font runs up the picture from its reference
// point: a wide line becomes a tall one, above and right of the point.
TEST(FontHandle, TurnedCanvasFontDrawsTheLineUpward) {
  QImage image(80, 80, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(&image);
  canvas.Font().SetName("Times New Roman");
  canvas.Font().SetHeight(-16);
  canvas.Font().SetColor(clBlack);
  const int width = canvas.TextWidth("Hello");
  LOGFONTA lf = record(canvas.Font().Handle());
  lf.lfEscapement = 900;
  canvas.Font().SetHandle(CreateFontIndirectA(lf));
  EXPECT_EQ(canvas.TextWidth("Hello"), width);  // measured along the line
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.TextOut(10, 70, "Hello");
  canvas.Flush();
  QRect ink;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GT(ink.height(), 2 * ink.width());
  EXPECT_LE(ink.bottom(), 70);
  EXPECT_GE(ink.top(), 70 - width);
  EXPECT_GE(ink.left(), 10);
  EXPECT_LE(ink.right(), 10 + 16 * 2);
}

}  // namespace
}  // namespace lumbra
