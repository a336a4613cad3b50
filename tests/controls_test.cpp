// Panels, bevels, labels, edit boxes and buttons on the simulated machine:
// their Windows 95 drawing, rendered through the form, and their input.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/core/user/windows.h"
#include "platform/core/vcl/extctrls.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/gauges.h"
#include "platform/core/vcl/stdctrls.h"
#include "platform/sim/sim_machine.h"

namespace lumbra {
namespace {

// Lines keep the system's rule (Bresenham, end point left out) in every
// direction, on every pixel format, after the origin moves and within the
// clip rectangle; compared with a plain pixel-by-pixel drawing.
TEST(Canvas, LinesMatchAPlainDrawingInEveryDirectionFormatAndClip) {
  // The reference walks from one end to the other and stops on reaching the end point, before
  // drawing it. From (0,0) to (3,1), dx is 3, dy is -1 and err starts at 2, so it sets (0,0),
  // (1,0) and (2,1) and leaves (3,1) out.
  auto reference = [](QImage& img, QPoint from, QPoint to, QRect clip, QRgb c) {
    int x0 = from.x(), y0 = from.y();
    const int dx = std::abs(to.x() - x0), dy = -std::abs(to.y() - y0);
    const int sx = x0 < to.x() ? 1 : -1, sy = y0 < to.y() ? 1 : -1;
    int err = dx + dy;
    while (!(x0 == to.x() && y0 == to.y())) {
      // Clipping only skips the write and the walk goes on outside the rectangle, so a clipped
      // line has the very pixels the whole line would have there.
      if (img.rect().contains(x0, y0) && clip.contains(x0, y0)) img.setPixel(x0, y0, c);
      // The doubled error is taken once for both tests: one pass may then step in x and in y,
      // which gives the diagonal moves.
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  };
  // A fixed seed makes one build repeat the same rounds, so the round number in a failure message
  // leads back to the same drawing.
  std::mt19937 rng(7);
  auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
    for (int round = 0; round < 300; ++round) {
      QImage drawn(23, 17, format), expected(23, 17, format);
      drawn.fill(Qt::black);
      expected.fill(Qt::black);
      const QPoint origin(any(-5, 5), any(-5, 5));
      // The two corners are picked independently and may be crossed, which normalized() sorts out.
      // QRect counts its right and bottom pixel as inside and TRect does not, hence the + 1 when
      // the canvas gets the clip.
      const QRect clip = QRect(QPoint(any(-3, 20), any(-3, 14)), QPoint(any(-3, 26), any(-3, 20))).normalized();
      // Mostly straight lines, as bevels and graph columns are.
      QPoint a(any(-8, 30), any(-8, 24)), b(any(-8, 30), any(-8, 24));
      // Rounds 0, 3, 6 and so on are horizontal, rounds 1, 4, 7 vertical, and the rest keep
      // whatever slope came up. The ends may lie outside the 23 x 17 picture.
      if (round % 3 == 0) b.setY(a.y());
      if (round % 3 == 1) b.setX(a.x());
      TCanvas c(&drawn);
      c.SetOrigin(origin.x(), origin.y());
      c.SetClipRect(TRect{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1});
      c.Pen().SetColor(0x0080FF);  // BGR: orange
      c.MoveTo(a.x(), a.y());
      c.LineTo(b.x(), b.y());
      c.Flush();
      // The origin shifts the line but not the clip: the reference gets moved end points and the
      // clip as it was, so the clip rectangle counts in picture pixels.
      reference(expected, a + origin, b + origin, clip, qRgb(0xFF, 0x80, 0x00));
      ASSERT_EQ(drawn, expected) << "format " << format << " round " << round;
    }
  }
}

// Fills, frames and copies (also within one picture, overlapping either
// way) match what a clipped QPainter draws, on every pixel format.
// Texts are UTF-8: measured and drawn as the characters they encode, with an
// accelerator on a character of more than one byte.
TEST(Canvas, TextIsUtf8WhenMeasuredAndDrawn) {
  // The literal is cut after \x91 because a hex escape takes every hex digit that follows, and the
  // "a" of "and" would be read as part of it.
  const std::string utf8 =
      "Jos\xC3\xA9 \xC3\x91"
      "and\xC3\xBA";  // "José Ñandú"
  const QString expectedText = QString::fromUtf8(
      "Jos\xC3\xA9 \xC3\x91"
      "and\xC3\xBA");
  // This canvas has no picture and serves only to hold the font and to measure. The font it holds
  // is assigned to each canvas that draws, so widths and pictures rest on the same one.
  TCanvas measure;
  measure.Font().SetName("Liberation Sans");
  measure.Font().SetHeight(-13);
  QFontMetrics metrics(measure.Font().ToQFont());
  EXPECT_EQ(measure.TextWidth(utf8), metrics.horizontalAdvance(expectedText));

  auto drawn = [&](const std::string& text) {
    QImage img(120, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas c(&img);
    c.Font().Assign(measure.Font());
    TRect r{0, 0, 120, 20};
    c.DrawText(text, r, DT_SINGLELINE);
    return img;
  };
  QImage expected(120, 20, QImage::Format_RGB32);
  expected.fill(Qt::white);
  {
    // The inner block ends the painter before the expected picture is compared.
    QPainter p(&expected);
    p.setFont(measure.Font().ToQFont());
    p.setPen(Qt::black);
    // QPainter places text by its baseline while DrawText starts at the top of the rectangle. A
    // baseline at the font's ascent puts the top of the line at row 0 in both.
    p.drawText(0, metrics.ascent(), expectedText);
  }
  EXPECT_EQ(drawn(utf8), expected);
  // "&Ñ" underlines the whole Ñ, not a byte of it.
  QImage accel = drawn(
      "Jos\xC3\xA9 &\xC3\x91"
      "and\xC3\xBA");
  // The underline should start after the width of "José " without the ampersand, since the marker
  // itself takes no room, and run for the width of the one character Ñ.
  const int ux = metrics.horizontalAdvance(QString::fromUtf8("Jos\xC3\xA9 "));
  const int uw = metrics.horizontalAdvance(QString::fromUtf8("\xC3\x91"));
  const int uy = metrics.ascent() + 1;
  // A column counts as underline when it is black here but not in the picture without an
  // accelerator. Every one of the 120 columns is checked, so a gap in the underline fails as
  // surely as a stray pixel beside it.
  for (int x = 0; x < 120; ++x)
    EXPECT_EQ(accel.pixel(x, uy) == qRgb(0, 0, 0) && expected.pixel(x, uy) != qRgb(0, 0, 0), x >= ux && x < ux + uw)
        << x;
}

// The round number picks the operation: 0 fills, 1 frames, 2 copies within the picture and 3
// copies from another one, which makes 100 rounds of each per format. The painter repeats it on a
// copy of the starting picture.
TEST(Canvas, FillsFramesAndCopiesMatchAClippedPainter) {
  std::mt19937 rng(11);
  auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // The colour depends on the position, so a copy that is off by a single pixel shows up in the
  // comparison.
  auto pattern = [](QImage& img) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 9, y * 13, (x * y) & 0xFF));
  };
  const QRgb orange = qRgb(0xFF, 0x80, 0x00);
  for (QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
    for (int round = 0; round < 400; ++round) {
      QImage drawn(23, 17, format), other(19, 21, format);
      pattern(drawn);
      pattern(other);
      // The pattern depends on x and y alone, so without the flip both pictures would agree at
      // equal coordinates, and a copy that read the wrong one would go unnoticed.
      other = other.mirrored();
      QImage expected = drawn.copy();
      const QPoint origin(any(-5, 5), any(-5, 5));
      const QRect clip = QRect(QPoint(any(-3, 20), any(-3, 14)), QPoint(any(-3, 26), any(-3, 20))).normalized();
      // The right or bottom edge can come out before the left or top one. Such a rectangle must
      // draw nothing, which is why the painter's side is guarded by the width and height tests.
      const TRect r{any(-6, 25), any(-6, 19), any(-6, 28), any(-6, 22)};
      TCanvas c(&drawn);
      c.SetOrigin(origin.x(), origin.y());
      c.SetClipRect(TRect{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1});
      c.Brush().SetColor(0x0080FF);  // BGR: orange
      QPainter p(&expected);
      p.setClipRect(clip);
      const QRect target(r.left + origin.x(), r.top + origin.y(), r.width(), r.height());
      const int kind = round % 4;
      if (kind == 0) {
        c.FillRect(r);
        if (r.width() > 0 && r.height() > 0) p.fillRect(target, QColor::fromRgb(orange));
      } else if (kind == 1) {
        c.FrameRect(r);
        if (r.width() > 0 && r.height() > 0) {
          // The frame is one pixel thick and lies inside the rectangle, as QRect's right() and
          // bottom() are the last pixels within it. With no origin, {2, 3, 7, 8} has its sides in
          // columns 2 and 6 and its edges in rows 3 and 7.
          p.fillRect(QRect(target.left(), target.top(), target.width(), 1), QColor::fromRgb(orange));
          p.fillRect(QRect(target.left(), target.bottom(), target.width(), 1), QColor::fromRgb(orange));
          p.fillRect(QRect(target.left(), target.top(), 1, target.height()), QColor::fromRgb(orange));
          p.fillRect(QRect(target.right(), target.top(), 1, target.height()), QColor::fromRgb(orange));
        }
      } else {
        // From the same picture, moved a little, or from another one.
        const bool same = kind == 2;
        const QImage& source = same ? drawn : other;
        const int w = any(0, 12), h = any(0, 12);
        const TRect from{any(-2, 12), any(-2, 10), 0, 0};
        const TRect fromRect{from.left, from.top, from.left + w, from.top + h};
        // Only the corner of this rectangle is used. The destination below takes its size from w
        // and h again, so a copy is never stretched, and a shift of at most 3 pixels makes most
        // larger copies overlap their source.
        const TRect to{fromRect.left + any(-3, 3), fromRect.top + any(-3, 3), fromRect.left + w, fromRect.top + h};
        const TRect dest{to.left, to.top, to.left + w, to.top + h};
        // The part is taken out before anything is drawn, so it holds the old pixels even where
        // source and destination overlap. The origin is added only for the same picture, because
        // the other canvas keeps its default one. Beyond the source's edge QImage::copy yields
        // pixel 0: black without an alpha channel, transparent with one.
        const QImage part =
            source.copy(fromRect.left + (same ? origin.x() : 0), fromRect.top + (same ? origin.y() : 0), w, h);
        if (same) {
          c.CopyRect(dest, c, fromRect);
        } else {
          QImage src = other;
          TCanvas s(&src);
          c.CopyRect(dest, s, fromRect);
        }
        // QImage::copy returns the whole picture for a size of 0 by 0, so an empty copy must be
        // skipped here rather than painted.
        if (w > 0 && h > 0) p.drawImage(QPoint(dest.left + origin.x(), dest.top + origin.y()), part);
      }
      // Both sides are finished before the comparison: the painter lets go of the expected picture
      // and the canvas is flushed.
      p.end();
      c.Flush();
      ASSERT_EQ(drawn, expected) << "format " << format << " round " << round << " kind " << kind;
    }
  }
}

// On a picture with a device pixel ratio of 2, fills, frames, lines, single
// pixels and copies (within one picture, overlapping) cover each logical
// pixel's 2 x 2 block: the same drawing as at ratio 1, enlarged, on the
// direct path and on the painter's.
TEST(Canvas, AtRatioTwoEveryLogicalPixelIsItsBlock) {
  std::mt19937 rng(5);
  auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto pattern = [](QImage& img) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 9, y * 13, (x * y) & 0xFF));
  };
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
    for (int round = 0; round < 200; ++round) {
      QImage plain(23, 17, format);
      pattern(plain);
      // The fast transformation repeats pixels without blending them, so each one becomes a 2 x 2
      // block of exactly its own colour.
      QImage scaled = plain.scaled(46, 34, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      scaled.setDevicePixelRatio(2);
      TCanvas one(&plain), two(&scaled);
      const QPoint origin(any(-5, 5), any(-5, 5));
      const TRect clip{any(-3, 12), any(-3, 8), any(8, 26), any(6, 20)};
      const TRect r{any(-6, 25), any(-6, 19), any(-6, 28), any(-6, 22)};
      // Rounds divisible by 3 give a vertical line and the ones after them a horizontal one. As
      // the operation goes by the remainder of 5, lines meet each kind in turn: round 2 is free,
      // round 7 horizontal, round 12 vertical.
      const POINT a{any(-8, 30), any(-8, 24)},
          b{round % 3 == 0 ? a.x : any(-8, 30), round % 3 == 1 ? a.y : any(-8, 24)};
      // Both canvases get the same logical coordinates, and nothing here is doubled for the
      // second: the scaling has to come from the picture's device pixel ratio.
      for (TCanvas* c : {&one, &two}) {
        c->SetOrigin(origin.x(), origin.y());
        c->SetClipRect(clip);
        c->Brush().SetColor(0x0080FF);
        c->Pen().SetColor(0xFF8000);
        switch (round % 5) {
          case 0: c->FillRect(r); break;
          case 1: c->FrameRect(r); break;
          case 2:
            c->MoveTo(a.x, a.y);
            c->LineTo(b.x, b.y);
            break;
          case 3: c->SetPixel(a.x, a.y, 0x00FF00); break;
          // The copy goes two pixels right and one up within the same picture, so larger
          // rectangles overlap themselves and would smear if pixels were read after being
          // overwritten.
          default: c->CopyRect(TRect{r.left + 2, r.top - 1, r.right + 2, r.bottom - 1}, *c, r); break;
        }
        c->Flush();
      }
      // The small picture is enlarged after the drawing, so it stands for what the large one
      // should now hold.
      QImage expected = plain.scaled(46, 34, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      expected.setDevicePixelRatio(2);
      ASSERT_EQ(scaled, expected) << "format " << format << " round " << round;
      // Reading back takes logical coordinates as well, with the same origin, and has to agree
      // even where the point lies outside the picture.
      EXPECT_EQ(two.Pixel(a.x, a.y), one.Pixel(a.x, a.y));
    }
  }
}

// Shared ground for the control tests: a shown form on a fresh simulated machine, painted into a
// picture on request and fed with window messages. The form is deleted in TearDown, which runs
// before the fixture's members are destroyed, so the machine is still there while the form goes.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new TForm(nullptr);
    form->Handle();
    // The tests rely on this client size: an aligned bevel ends in column 399, and the picture
    // positions are client coordinates.
    form->SetClientWidth(400);
    form->SetClientHeight(200);
    form->Show();
  }
  void TearDown() override { delete form; }

  // The picture handed over is null, so its size and format are left to PaintTo. The scaled test
  // passes one that already has a size and a ratio.
  QImage Render() {
    QImage image;
    form->PaintTo(image);
    return image;
  }
  // Turns Qt's red-first pixel into the blue-first TColor, so that pixels compare directly with
  // the constants and the cl colours.
  static TColor At(const QImage& image, int x, int y) { return QRgbToColor(image.pixel(x, y)); }
  // Messages go to the form's handle even when meant for a control, so each input test also covers
  // the form's passing them on to the control under the mouse or with the focus.
  void Send(UINT msg, WPARAM w, LPARAM l) { HostSendMessage(form->Handle(), msg, w, l); }
  void Mouse(UINT msg, int x, int y, WPARAM keys = 0) { Send(msg, keys, MAKELPARAM(x, y)); }

  sim::SimMachine m;
  TForm* form = nullptr;
};

constexpr TColor kShadow = 0x808080;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0x000000;
constexpr TColor kFace = 0xC0C0C0;

TEST_F(Controls, PanelBevelsFrameTheFaceAndAlignedChildrenSitInside) {
  // Each bevel other than bvNone takes one pixel from every side, and the border width comes on
  // top. In the last case 1 + 1 + 2 = 4, which leaves {4, 4, 86, 22} of the 90 x 26 panel.
  struct Case {
    TBevelCut inner, outer;
    int border;
    TRect child;
  } cases[] = {
      {TBevelCut::bvLowered, TBevelCut::bvLowered, 0, {2, 2, 88, 24}},
      {TBevelCut::bvNone, TBevelCut::bvRaised, 0, {1, 1, 89, 25}},
      {TBevelCut::bvNone, TBevelCut::bvNone, 0, {0, 0, 90, 26}},
      {TBevelCut::bvLowered, TBevelCut::bvRaised, 2, {4, 4, 86, 22}},
  };
  for (const Case& c : cases) {
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(46, 41, 90, 26);
    panel->SetBevelInner(c.inner);
    panel->SetBevelOuter(c.outer);
    panel->SetBorderWidth(c.border);
    auto* gauge = new TGauge(form);
    gauge->SetParent(panel);
    gauge->SetAlign(TAlign::alClient);
    EXPECT_EQ(gauge->BoundsRect(), c.child);
    // The form owns the gauge and the panel is only its parent. Deleting the panel first therefore
    // must leave the gauge alive for the next line.
    delete panel;
    delete gauge;
  }

  // The main window's gauge panels: lowered outside and inside.
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(46, 41, 90, 26);
  panel->SetBevelInner(TBevelCut::bvLowered);
  panel->SetBevelOuter(TBevelCut::bvLowered);
  auto* raised = new TPanel(form);
  raised->SetParent(form);
  raised->SetBounds(200, 41, 40, 16);
  raised->SetColor(clRed);
  QImage image = Render();
  // The last column and row inside the panel: 46 + 90 - 1 = 135 and 41 + 26 - 1 = 66.
  const int l = 46, t = 41, r = 46 + 89, b = 41 + 25;
  EXPECT_EQ(At(image, l, t + 5), kShadow);
  EXPECT_EQ(At(image, l + 5, t), kShadow);
  EXPECT_EQ(At(image, r, t + 5), kWhite);
  EXPECT_EQ(At(image, l + 5, b), kWhite);
  // The inner bevel repeats the colours one pixel further in, and the face starts after two.
  EXPECT_EQ(At(image, l + 1, t + 5), kShadow);
  EXPECT_EQ(At(image, r - 1, t + 5), kWhite);
  EXPECT_EQ(At(image, l + 5, b - 1), kWhite);
  EXPECT_EQ(At(image, l + 2, t + 2), kFace);
  // The default panel is raised; its face takes its colour.
  EXPECT_EQ(At(image, 200, 45), kWhite);
  // The raised panel spans columns 200 to 239 and rows 41 to 56. With only one bevel, (202, 44) is
  // already its face.
  EXPECT_EQ(At(image, 239, 45), kShadow);
  EXPECT_EQ(At(image, 205, 56), kShadow);
  EXPECT_EQ(At(image, 202, 44), 0x0000FFu);
}

TEST_F(Controls, BevelBoxAndLinesPutShadowAndHighlightOnTheirSides) {
  auto* bevel = new TBevel(form);
  bevel->SetParent(form);
  bevel->SetAlign(TAlign::alTop);
  bevel->SetHeight(4);
  EXPECT_EQ(bevel->BoundsRect(), (TRect{0, 0, 400, 4}));
  // The points are places where each shape must show its two colours on a bevel 400 wide and 4
  // high. A lowered box has its shadow above and left, and raising it swaps the two. A line is a
  // pair of neighbouring rows or columns: the bottom line takes rows 2 and 3, the right line
  // columns 398 and 399.
  struct Case {
    TBevelShape shape;
    TBevelStyle style;
    POINT shadow, highlight;
  } cases[] = {
      {TBevelShape::bsBox, TBevelStyle::bsLowered, {10, 0}, {10, 3}},
      {TBevelShape::bsBox, TBevelStyle::bsLowered, {0, 2}, {399, 1}},
      {TBevelShape::bsBox, TBevelStyle::bsRaised, {10, 3}, {10, 0}},
      {TBevelShape::bsTopLine, TBevelStyle::bsLowered, {10, 0}, {10, 1}},
      {TBevelShape::bsBottomLine, TBevelStyle::bsLowered, {10, 2}, {10, 3}},
      {TBevelShape::bsRightLine, TBevelStyle::bsRaised, {399, 2}, {398, 2}},
  };
  for (const Case& c : cases) {
    bevel->SetShape(c.shape);
    bevel->SetStyle(c.style);
    QImage image = Render();
    EXPECT_EQ(At(image, c.shadow.x, c.shadow.y), kShadow) << static_cast<int>(c.shape);
    EXPECT_EQ(At(image, c.highlight.x, c.highlight.y), kWhite) << static_cast<int>(c.shape);
  }
}

// Repainting any small part of the window gives the pixels a full paint
// gives there: captions, labels (wrapped, italic, with accelerators, blank)
// and bevels near the part are drawn or left out without a trace.
TEST_F(Controls, PaintingAPartGivesWhatAFullPaintGivesThere) {
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(10, 10, 180, 60);
  panel->SetCaption("&Panel caption");
  auto* blank = new TPanel(form);
  blank->SetParent(form);
  blank->SetBounds(200, 10, 100, 40);
  blank->SetCaption(" ");
  auto* wrapped = new TLabel(form);
  wrapped->SetParent(form);
  // AutoSize goes off before the bounds are set, or the caption would replace the 90 x 60 box that
  // makes the text wrap.
  wrapped->SetAutoSize(false);
  wrapped->SetWordWrap(true);
  wrapped->SetBounds(20, 90, 90, 60);
  wrapped->SetCaption("Several words that wrap over lines &here");
  auto* italic = new TLabel(form);
  // This label lies on the second panel and is transparent, so repainting a part of it needs the
  // panel's face drawn beneath it first.
  italic->SetParent(blank);
  italic->SetTransparent(true);
  italic->Font().SetStyle(TFontStyles{} | fsItalic);
  italic->SetBounds(4, 20, 60, 16);
  italic->SetCaption("RX/TX");
  const QImage full = Render();
  // Parts of 13 x 9 at steps of 11 and 7 overlap by two pixels each way and cover the whole
  // window. The last ones, starting at column 396 and row 196, reach past its edges, hence the
  // limits in the loops below.
  for (int y = 0; y < 200; y += 7) {
    for (int x = 0; x < 400; x += 11) {
      const TRect part{x, y, x + 13, y + 9};
      // The part is painted over in magenta and the rest left as it was. A pixel missed inside the
      // part stays magenta, and a wrong one drawn outside it spoils the finished picture, so one
      // comparison catches both.
      QImage image = full.copy();
      for (int py = part.top; py < std::min(part.bottom, 200); ++py)
        for (int px = part.left; px < std::min(part.right, 400); ++px) image.setPixel(px, py, qRgb(255, 0, 255));
      form->PaintTo(image, part);
      ASSERT_EQ(image, full) << "part at " << x << "," << y;
    }
  }
}

// A window on a screen scaled by 2 is painted at the screen's resolution:
// the picture is twice the size, its text is drawn with the font at twice
// its pixels (not every 2 x 2 block is one colour), bevels are the 1x
// bevels enlarged, a part repainted matches the whole, and at 1.5 no pixel
// is left unpainted between neighbouring controls.
TEST_F(Controls, AtAScaledScreenTheWindowIsDrawnAtTheScreensResolution) {
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(10, 10, 180, 60);
  panel->SetBevelInner(TBevelCut::bvLowered);
  auto* label = new TLabel(form);
  label->SetParent(form);
  label->SetBounds(20, 90, 150, 20);
  label->SetCaption("&Sharp text 0123");
  auto* gauge = new TGauge(form);
  gauge->SetParent(form);
  gauge->SetBounds(200, 10, 150, 20);
  gauge->SetProgress(37);
  const QImage one = Render();
  // The size is rounded up so that the window fits at any scale. The magenta ground shows what was
  // never painted, and the ratio has to be set before painting because it tells the form the
  // scale.
  auto renderAt = [&](qreal scale) {
    QImage image(qCeil(400 * scale), qCeil(200 * scale), QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    image.setDevicePixelRatio(scale);
    form->PaintTo(image);
    return image;
  };
  const QImage two = renderAt(2);
  ASSERT_EQ(two.size(), QSize(800, 400));
  // Tells whether the 2 x 2 device pixels of one logical pixel share a colour, as they do wherever
  // a drawing is merely enlarged.
  auto uniformBlock = [&](int x, int y) {
    const QRgb c = two.pixel(2 * x, 2 * y);
    return two.pixel(2 * x + 1, 2 * y) == c && two.pixel(2 * x, 2 * y + 1) == c && two.pixel(2 * x + 1, 2 * y + 1) == c;
  };
  // Text enlarged from 1x would give no mixed block at all, while glyphs drawn at double size have
  // edges that run through blocks. The limit of 20 among the label's 3000 blocks leaves room for
  // different fonts.
  int mixed = 0;
  for (int y = 90; y < 110; ++y)
    for (int x = 20; x < 170; ++x) mixed += uniformBlock(x, y) ? 0 : 1;
  EXPECT_GT(mixed, 20) << "the label's text is the 1x text enlarged";
  // The panel has no caption: all of it is the 1x drawing, each pixel a block.
  for (int y = 10; y < 70; ++y)
    for (int x = 10; x < 190; ++x)
      ASSERT_TRUE(uniformBlock(x, y) && two.pixel(2 * x, 2 * y) == one.pixel(x, y)) << x << "," << y;
  // The parts cut across edges: the label's corner at (20, 90), the gauge's at (200, 10), and the
  // strip from the panel's lower edge to the label's top. They are in logical units, so the loops
  // double them for the picture while PaintTo takes them as they are.
  for (const TRect& r : {TRect{15, 85, 60, 100}, TRect{195, 5, 260, 25}, TRect{100, 60, 140, 95}}) {
    QImage again = two.copy();
    again.setDevicePixelRatio(2);
    for (int y = 2 * r.top; y < 2 * r.bottom; ++y)
      for (int x = 2 * r.left; x < 2 * r.right; ++x) again.setPixel(x, y, qRgb(255, 0, 255));
    form->PaintTo(again, r);
    ASSERT_EQ(again, two) << r.left << "," << r.top;
  }
  // At 1.5 an odd coordinate falls in the middle of a device pixel: the panel's inner bevel starts
  // at 11 * 1.5 = 16.5. Rounding two neighbours apart there would leave a magenta gap.
  const QImage oneAndAHalf = renderAt(1.5);
  ASSERT_EQ(oneAndAHalf.size(), QSize(600, 300));
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 600; ++x) ASSERT_NE(oneAndAHalf.pixel(x, y), qRgb(255, 0, 255)) << x << "," << y;
}

TEST_F(Controls, LabelSizesToItsTextAndShowsADoubledAmpersandOnce) {
  auto make = [&](const std::string& caption, bool accel) {
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetShowAccelChar(accel);
    label->SetCaption(caption);
    return label;
  };
  // With accelerators on, "&&" stands for one ampersand and measures like the plain text. With
  // them off both characters are shown, so that label is wider.
  TLabel* doubled = make("User && Hardware Information", true);
  TLabel* plain = make("User & Hardware Information", false);
  TLabel* literal = make("User && Hardware Information", false);
  TCanvas measure;
  // The widths compare only because the measuring canvas takes over the label's own font.
  measure.Font().Assign(doubled->Font());
  EXPECT_EQ(doubled->Width(), measure.TextWidth("User & Hardware Information"));
  EXPECT_EQ(doubled->Height(), measure.TextHeight("U"));
  EXPECT_EQ(doubled->Width(), plain->Width());
  EXPECT_GT(literal->Width(), plain->Width());

  // It follows a new caption; a right-justified one keeps its right edge.
  doubled->SetCaption("GDI");
  EXPECT_EQ(doubled->Width(), measure.TextWidth("GDI"));
  plain->SetAlignment(TAlignment::taRightJustify);
  plain->SetLeft(100);
  // The right edge is recorded after the alignment and position are set. A shorter or longer
  // caption must then move Left by the change in width.
  int right = plain->Left() + plain->Width();
  plain->SetCaption("Bytes Sent: ");
  EXPECT_EQ(plain->Left() + plain->Width(), right);
  // Without AutoSize the size stays.
  literal->SetAutoSize(false);
  literal->SetBounds(0, 100, 163, 14);
  literal->SetCaption("x");
  EXPECT_EQ(literal->Width(), 163);

  // Opaque labels fill with their colour, transparent ones leave the parent's.
  literal->SetColor(clYellow);
  // The point (150, 110) is inside the label's 163 x 14 box and away from its one letter, so it
  // shows the background alone.
  EXPECT_EQ(At(Render(), 150, 110), clYellow);
  literal->SetTransparent(true);
  EXPECT_EQ(At(Render(), 150, 110), kFace);
}

// Adds a focused edit box to the form and records its text at each OnChange. Type sends characters
// only and Key sends key presses only, so a test can tell the two paths apart.
class EditBox : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 100, 20);
    edit->OnChange = [this](TObject*) { changes.push_back(edit->Text()); };
    // Keys are sent to the form, so the box has to hold the focus to receive them.
    edit->SetFocus();
  }
  void Type(const std::string& chars) {
    // The cast keeps a byte above 127 from being sign-extended into a huge message parameter.
    for (char c : chars) Send(WM_CHAR, static_cast<unsigned char>(c), 0);
  }
  void Key(WORD key, TShiftState shift = 0) {
    Send(WM_KEYDOWN, key, KeyLParam(shift));
    Send(WM_KEYUP, key, KeyLParam(shift));
  }
  TEdit* edit = nullptr;
  std::vector<std::string> changes;
};

TEST_F(EditBox, OnChangeComesOnlyWithARealChangeOfTheText) {
  edit->SetText("0");
  edit->SetText("0");
  edit->SetText("");
  EXPECT_EQ(changes, (std::vector<std::string>{"0", ""}));
  changes.clear();
  // Nor is the text a stored form gives it.
  TForm stored(nullptr);
  // The handler is attached before the text is set, so it is the loading state that keeps OnChange
  // silent, not a missing handler.
  LoadStored(stored, [&](TForm& f) {
    auto* e = new TEdit(&f);
    e->OnChange = [&](TObject*) { changes.push_back("stored"); };
    e->SetText("0");
  });
  EXPECT_TRUE(changes.empty());

  Type("1234");
  Key(VK_LEFT);
  Key(VK_LEFT);
  Type("\b");      // 1 2 | 3 4 -> 1|34
  Key(VK_DELETE);  // 1|4
  Key(VK_END);
  Key(VK_DELETE);  // nothing after the caret: no change
  Key(VK_HOME);
  Type("9");
  EXPECT_EQ(edit->Text(), "914");
  EXPECT_EQ(changes, (std::vector<std::string>{"1", "12", "123", "1234", "134", "14", "914"}));

  // Typing over a selection replaces it; MaxLength refuses what is too long.
  edit->SelectAll();
  Type("7");
  EXPECT_EQ(edit->Text(), "7");
  // With "7" already there and a limit of 2, the "8" still fits and the "9" is refused.
  edit->SetMaxLength(2);
  Type("89");
  EXPECT_EQ(edit->Text(), "78");
}

TEST_F(EditBox, ReadOnlyRefusesEveryEditButKeepsItsKeyEvents) {
  edit->SetText("Not Connected");
  edit->SetReadOnly(true);
  // The text set above was logged as a change of its own, so the list is emptied before the
  // refused edits.
  changes.clear();
  int keyDowns = 0;
  edit->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++keyDowns; };
  Key(VK_END);
  Type("x\b");
  Key(VK_HOME);
  Key(VK_DELETE);
  EXPECT_EQ(edit->Text(), "Not Connected");
  EXPECT_TRUE(changes.empty());
  // End, Home and Delete make three. The characters arrive as WM_CHAR and raise no key-down event
  // here.
  EXPECT_EQ(keyDowns, 3);
  // The program itself still writes it.
  edit->SetText("Connected");
  EXPECT_EQ(changes, (std::vector<std::string>{"Connected"}));
}

TEST_F(EditBox, FrameFollowsBorderStyleAndCtl3D) {
  // With the colour of the form's face the box's inside cannot be told from its surroundings, so
  // any other colour at the edge comes from the frame. The box spans columns 10 to 109 and rows 10
  // to 29.
  edit->SetColor(clBtnFace);
  QImage sunken = Render();
  EXPECT_EQ(At(sunken, 10, 10), kShadow);
  EXPECT_EQ(At(sunken, 11, 11), kBlack);
  EXPECT_EQ(At(sunken, 109, 29), kWhite);
  edit->SetCtl3D(false);
  QImage flat = Render();
  EXPECT_EQ(At(flat, 10, 10), kBlack);
  EXPECT_EQ(At(flat, 109, 29), kBlack);
  // The flat frame is one pixel thick, so the next pixel inward is face colour, where the sunken
  // frame has a second ring.
  EXPECT_EQ(At(flat, 11, 28), kFace);
  edit->SetBorderStyle(TBorderStyle::bsNone);
  QImage bare = Render();
  EXPECT_EQ(At(bare, 10, 29), kFace);
  EXPECT_EQ(At(bare, 109, 29), kFace);
}

class PushButton : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(117, 94, 46, 23);
    button->SetCaption("&Set");
    button->OnClick = [this](TObject*) { ++clicks; };
  }
  // Where the caption's ink lies, inside the focus rectangle.
  TRect Ink(const QImage& image) {
    // The box starts inside out so that the first black pixel sets all four sides. If there is
    // none the width stays negative, which the test's check for a width above 0 catches.
    TRect box{1000, 1000, -1, -1};
    // Five pixels are left out on each side to keep the frame and the focus rectangle from being
    // counted as ink.
    for (int y = 94 + 5; y < 94 + 23 - 5; ++y)
      for (int x = 117 + 5; x < 117 + 46 - 5; ++x)
        if (At(image, x, y) == kBlack) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }
  TButton* button = nullptr;
  int clicks = 0;
};

TEST_F(PushButton, ClicksOnReleaseInsideAndSinksWhileHeld) {
  QImage up = Render();
  EXPECT_EQ(At(up, 117, 94), kWhite);
  EXPECT_EQ(At(up, 117 + 45, 94 + 22), kBlack);
  EXPECT_EQ(At(up, 117 + 44, 94 + 21), kShadow);

  Mouse(WM_LBUTTONDOWN, 130, 100, MK_LBUTTON);
  EXPECT_TRUE(button->Pressed());
  EXPECT_TRUE(button->Focused());
  QImage down = Render();
  // Focused: a black frame; pushed: a shadow frame inside it.
  EXPECT_EQ(At(down, 117, 94), kBlack);
  EXPECT_EQ(At(down, 118, 95), kShadow);
  TRect inkUp = Ink(up), inkDown = Ink(down);
  ASSERT_GT(inkUp.width(), 0);
  // The pushed caption moves by one pixel right and down and keeps its shape, so its box must
  // shift on all four sides alike.
  EXPECT_EQ(inkDown, (TRect{inkUp.left + 1, inkUp.top + 1, inkUp.right + 1, inkUp.bottom + 1}));
  Mouse(WM_LBUTTONUP, 130, 100);
  EXPECT_FALSE(button->Pressed());
  EXPECT_EQ(clicks, 1);

  // Dragged off before the release: it pops out and nothing is clicked.
  Mouse(WM_LBUTTONDOWN, 130, 100, MK_LBUTTON);
  // The point is outside the button, yet the button must still hear of the move while the mouse is
  // held, or it could not pop out.
  Mouse(WM_MOUSEMOVE, 300, 150, MK_LBUTTON);
  EXPECT_FALSE(button->Pressed());
  Mouse(WM_LBUTTONUP, 300, 150);
  EXPECT_EQ(clicks, 1);
}

TEST_F(PushButton, SpaceClicksOnReleaseAndEnterAtOnceWhenFocused) {
  // The first press of the space bar comes before the button has the focus and must have no
  // effect.
  Send(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(clicks, 0);  // not focused
  button->SetFocus();
  Send(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(button->Pressed());
  EXPECT_EQ(clicks, 0);
  Send(WM_KEYUP, VK_SPACE, 0);
  EXPECT_FALSE(button->Pressed());
  EXPECT_EQ(clicks, 1);
  // No key-up follows, so the second click has to come from the press of Enter itself.
  Send(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace lumbra
