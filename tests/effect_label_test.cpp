// The effect label on the simulated machine: its presets and the rules that
// keep them consistent with the single values, its button behaviour under
// the mouse, and the layers it draws, unrotated and turned.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "controls/LblEffct.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/forms.h"
#include "platform/sim/sim_machine.h"
#include "tests/shipped_files.h"

namespace lumbra {
namespace {

using enum TEffectDirection;
using enum TEffectStyle;
using enum TColourScheme;

class EffectLabel : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new TForm(nullptr);
    form->Handle();
    form->SetClientWidth(200);
    form->SetClientHeight(160);
    form->Show();
    label = new TLabelEffect(form);
    label->SetParent(form);
    label->SetBounds(kLeft, kTop, 60, 24);
  }
  void TearDown() override { delete form; }

  QImage Render() {
    QImage image;
    form->PaintTo(image);
    return image;
  }
  void Mouse(UINT msg, int x, int y, WPARAM keys = 0) {
    HostSendMessage(form->Handle(), msg, keys, MAKELPARAM(kLeft + x, kTop + y));
  }

  static constexpr int kLeft = 20, kTop = 30;
  sim::SimMachine m;
  TForm* form = nullptr;
  TLabelEffect* label = nullptr;
};

// ---------------------------------------------------------------- model

TEST_F(EffectLabel, NewControlHasTheWindowsLookInTimesAtTwentyPoints) {
  TLabelEffect fresh(nullptr);
  EXPECT_EQ(fresh.EffectStyle(), esRaised);
  EXPECT_EQ(fresh.ColourScheme(), csWindows);
  EXPECT_EQ(fresh.DirectionHighlight(), edUpLeft);
  EXPECT_EQ(fresh.DirectionShadow(), edDownRight);
  EXPECT_EQ(fresh.DepthHighlight(), 1);
  EXPECT_EQ(fresh.DepthShadow(), 1);
  EXPECT_EQ(fresh.ColourHighlight(), clWhite);
  EXPECT_EQ(fresh.ColourShadow(), clBlack);
  EXPECT_EQ(fresh.Font().Color(), clGray);
  EXPECT_EQ(fresh.Font().Name(), "Times New Roman");
  EXPECT_EQ(fresh.Font().Size(), 20);
  EXPECT_TRUE(fresh.Transparent());
  EXPECT_FALSE(fresh.AutoSize());
  EXPECT_FALSE(fresh.AsButton());
  EXPECT_EQ(fresh.Angle(), 0);
}

// Every style written on a steel label that is a button (raised, or sunken
// when raised is written): the directions and depths of its row, the
// scheme's highlight (its shadow colour when flying), and whether the label
// stays a button.
TEST_F(EffectLabel, EachStyleWritesItsPresetRow) {
  struct Case {
    TEffectStyle style;
    TEffectDirection dirHighlight, dirShadow;
    int depthHighlight, depthShadow;
    TColor highlight;
    bool staysButton;
  };
  const Case cases[] = {
      {esNone, edNone, edNone, 0, 0, clAqua, false},
      {esCustom, edUpLeft, edDownRight, 1, 1, clAqua, false},  // nothing but the button is written
      {esRaised, edUpLeft, edDownRight, 1, 1, clAqua, true},
      {esSunken, edDownRight, edUpLeft, 1, 1, clAqua, true},
      {esShadow, edNone, edDownRight, 0, 2, clAqua, false},
      {esFlying, edDownRight, edDownRight, 1, 5, clNavy, false},
  };
  for (const Case& c : cases) {
    TLabelEffect l(nullptr);
    l.SetColourScheme(csSteel);
    l.SetAsButton(true);
    if (c.style == esRaised) l.SetEffectStyle(esSunken);
    l.SetEffectStyle(c.style);
    SCOPED_TRACE(static_cast<int>(c.style));
    EXPECT_EQ(l.EffectStyle(), c.style);
    EXPECT_EQ(l.DirectionHighlight(), c.dirHighlight);
    EXPECT_EQ(l.DirectionShadow(), c.dirShadow);
    EXPECT_EQ(l.DepthHighlight(), c.depthHighlight);
    EXPECT_EQ(l.DepthShadow(), c.depthShadow);
    EXPECT_EQ(l.ColourHighlight(), c.highlight);
    EXPECT_EQ(l.ColourShadow(), clNavy);
    EXPECT_EQ(l.ColourScheme(), csSteel);
    EXPECT_EQ(l.AsButton(), c.staysButton);
  }
}

TEST_F(EffectLabel, EachSchemeSetsItsThreeColoursAndBecomesTheCustomOne) {
  struct Case {
    TColourScheme scheme;
    TColor highlight, shadow, text;
  };
  const Case cases[] = {
      {csText, clWhite, clGray, clBlack},       {csWindows, clWhite, clBlack, clGray},
      {csEmbossed, clWhite, clBlack, clSilver}, {csGold, clYellow, clBlack, clOlive},
      {csSteel, clAqua, clNavy, clTeal},
  };
  for (const Case& c : cases) {
    TLabelEffect l(nullptr);
    l.SetColourScheme(c.scheme == csText ? csGold : csText);  // so that the write below changes the scheme
    l.SetColourScheme(c.scheme);
    SCOPED_TRACE(static_cast<int>(c.scheme));
    EXPECT_EQ(l.ColourHighlight(), c.highlight);
    EXPECT_EQ(l.ColourShadow(), c.shadow);
    EXPECT_EQ(l.Font().Color(), c.text);
    EXPECT_EQ(l.ColourScheme(), c.scheme);
    // Switching to custom afterwards keeps the colours of the last named scheme.
    l.Font().SetColor(clLime);
    l.SetColourScheme(csCustom);
    EXPECT_EQ(l.ColourHighlight(), c.highlight);
    EXPECT_EQ(l.ColourShadow(), c.shadow);
    EXPECT_EQ(l.Font().Color(), c.text);
  }
  // On a new control the custom scheme changes no colour.
  TLabelEffect fresh(nullptr);
  fresh.SetColourScheme(csCustom);
  EXPECT_EQ(fresh.Font().Color(), clGray);
  EXPECT_EQ(fresh.ColourHighlight(), clWhite);
  EXPECT_EQ(fresh.ColourShadow(), clBlack);
}

TEST_F(EffectLabel, SingleWritesTurnThePresetsToCustom) {
  using Write = void (*)(TLabelEffect&);
  const Write layoutWrites[] = {
      [](TLabelEffect& l) { l.SetDepthHighlight(4); },
      [](TLabelEffect& l) { l.SetDepthShadow(3); },
      [](TLabelEffect& l) { l.SetDirectionHighlight(edUp); },
      [](TLabelEffect& l) { l.SetDirectionShadow(edLeft); },
  };
  for (Write write : layoutWrites) {
    TLabelEffect l(nullptr);
    l.SetAsButton(true);
    write(l);
    EXPECT_EQ(l.EffectStyle(), esCustom);
    EXPECT_FALSE(l.AsButton());
    EXPECT_EQ(l.ColourHighlight(), clWhite);
    EXPECT_EQ(l.ColourScheme(), csWindows);
  }
  // A colour write selects the custom scheme, whose text colour is that of
  // the last named scheme: a font colour chosen since is replaced.
  for (bool highlight : {true, false}) {
    TLabelEffect l(nullptr);
    l.SetColourScheme(csGold);
    l.Font().SetColor(clRed);
    if (highlight)
      l.SetColourHighlight(clLime);
    else
      l.SetColourShadow(clLime);
    EXPECT_EQ(l.ColourScheme(), csCustom);
    EXPECT_EQ(l.Font().Color(), clOlive);
    EXPECT_EQ(highlight ? l.ColourHighlight() : l.ColourShadow(), clLime);
    EXPECT_EQ(highlight ? l.ColourShadow() : l.ColourHighlight(), highlight ? clBlack : clYellow);
    EXPECT_EQ(l.EffectStyle(), esRaised);
  }
}

TEST_F(EffectLabel, FlyingTakesTheShadowColourAndTheNextPresetGivesItBack) {
  TLabelEffect steel(nullptr);
  steel.SetColourScheme(csSteel);
  steel.SetEffectStyle(esFlying);
  EXPECT_EQ(steel.ColourHighlight(), clNavy);
  steel.SetEffectStyle(esRaised);
  EXPECT_EQ(steel.ColourHighlight(), clAqua);
  EXPECT_EQ(steel.ColourScheme(), csSteel);

  // The custom entry follows the current colours: the highlight stays dark.
  TLabelEffect custom(nullptr);
  custom.SetColourHighlight(clLime);
  custom.SetColourShadow(clPurple);
  custom.SetEffectStyle(esFlying);
  custom.SetEffectStyle(esRaised);
  EXPECT_EQ(custom.ColourHighlight(), clPurple);
  EXPECT_EQ(custom.ColourScheme(), csCustom);
}

TEST_F(EffectLabel, ButtonAngleAndRangeRules) {
  TLabelEffect l(nullptr);
  l.SetEffectStyle(esShadow);
  l.SetAsButton(true);
  EXPECT_EQ(l.EffectStyle(), esRaised);
  EXPECT_EQ(l.DirectionHighlight(), edUpLeft);
  EXPECT_EQ(l.DepthShadow(), 1);
  l.SetEffectStyle(esShadow);
  EXPECT_FALSE(l.AsButton());

  l.SetAlignment(TAlignment::taCenter);
  l.SetAngle(45);
  EXPECT_EQ(l.Alignment(), TAlignment::taLeftJustify);
  EXPECT_NEAR(l.AngleCos(), std::sqrt(0.5), 1e-12);
  l.SetAlignment(TAlignment::taCenter);
  l.SetAngle(0);
  EXPECT_EQ(l.Alignment(), TAlignment::taCenter);
  EXPECT_EQ(l.AngleCos(), 1.0);

  // Values beyond their type's range are refused; the tables are never read
  // outside their entries.
  TLabelEffect r(nullptr);
  r.SetDepthShadow(11);
  r.SetDirectionShadow(static_cast<TEffectDirection>(9));
  r.SetEffectStyle(static_cast<TEffectStyle>(6));
  r.SetColourScheme(static_cast<TColourScheme>(6));
  r.SetAngle(360);
  EXPECT_EQ(r.DepthShadow(), 1);
  EXPECT_EQ(r.DirectionShadow(), edDownRight);
  EXPECT_EQ(r.EffectStyle(), esRaised);
  EXPECT_EQ(r.ColourScheme(), csWindows);
  EXPECT_EQ(r.Angle(), 0);
}

// The title band's stored values in their stored order pass through the
// custom style and scheme and end sunken with red and white layers.
TEST_F(EffectLabel, StoredTitleBandAndTextButtonLoadInOrder) {
  TLabelEffect title(nullptr);
  title.SetDirectionHighlight(edDownRight);
  EXPECT_EQ(title.EffectStyle(), esCustom);
  title.SetDirectionShadow(edUpLeft);
  title.SetColourHighlight(clRed);
  EXPECT_EQ(title.ColourScheme(), csCustom);
  title.SetColourShadow(clWhite);
  title.SetEffectStyle(esSunken);
  title.SetColourScheme(csCustom);
  title.Font().SetColor(clMaroon);
  EXPECT_EQ(title.EffectStyle(), esSunken);
  EXPECT_EQ(title.ColourScheme(), csCustom);
  EXPECT_EQ(title.ColourHighlight(), clRed);
  EXPECT_EQ(title.DirectionHighlight(), edDownRight);
  EXPECT_EQ(title.DepthHighlight(), 1);
  EXPECT_EQ(title.ColourShadow(), clWhite);
  EXPECT_EQ(title.DirectionShadow(), edUpLeft);
  EXPECT_EQ(title.DepthShadow(), 1);
  EXPECT_EQ(title.Font().Color(), clMaroon);

  TLabelEffect button(nullptr);
  button.SetAsButton(true);
  button.SetCaption("&Exit");
  button.Font().SetHeight(-16);
  button.Font().SetColor(clRed);
  EXPECT_EQ(button.EffectStyle(), esRaised);
  EXPECT_EQ(button.ColourHighlight(), clWhite);
  EXPECT_EQ(button.DirectionHighlight(), edUpLeft);
  EXPECT_EQ(button.ColourShadow(), clBlack);
  EXPECT_EQ(button.DirectionShadow(), edDownRight);
  EXPECT_EQ(button.Font().Color(), clRed);
}

// ---------------------------------------------------------------- button behaviour

TEST_F(EffectLabel, ButtonSinksWhileHeldAndRisesOnReleaseOrWhenLeft) {
  label->SetAsButton(true);
  std::vector<TEffectStyle> atClick;
  int ownMouseEvents = 0;
  label->OnClick = [&](TObject*) { atClick.push_back(label->EffectStyle()); };
  label->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ownMouseEvents; };
  label->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ownMouseEvents; };
  label->OnMouseMove = [&](TObject*, TShiftState, int, int) { ++ownMouseEvents; };

  Mouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  EXPECT_EQ(label->EffectStyle(), esSunken);
  Mouse(WM_MOUSEMOVE, 70, 5, MK_LBUTTON);  // dragged out
  EXPECT_EQ(label->EffectStyle(), esRaised);
  Mouse(WM_MOUSEMOVE, 10, 10, MK_LBUTTON);  // and back
  EXPECT_EQ(label->EffectStyle(), esSunken);
  Mouse(WM_MOUSEMOVE, 70, 5, MK_LBUTTON | MK_SHIFT);  // not exactly the left button
  EXPECT_EQ(label->EffectStyle(), esSunken);
  Mouse(WM_LBUTTONUP, 10, 10);
  EXPECT_EQ(label->EffectStyle(), esRaised);
  EXPECT_EQ(atClick, std::vector<TEffectStyle>{esSunken});  // clicked before it rose

  // Released outside: no click; the drag already raised it.
  Mouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 5, 40, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 5, 40);
  EXPECT_EQ(label->EffectStyle(), esRaised);
  EXPECT_EQ(atClick.size(), 1u);

  // The right edge counts as inside for rising but not for clicking.
  Mouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, label->Width(), 5);
  EXPECT_EQ(label->EffectStyle(), esRaised);
  EXPECT_EQ(atClick.size(), 1u);

  // A right press does nothing; a right release inside raises.
  Mouse(WM_RBUTTONDOWN, 5, 5, MK_RBUTTON);
  EXPECT_EQ(label->EffectStyle(), esRaised);
  label->SetEffectStyle(esSunken);
  Mouse(WM_RBUTTONUP, 5, 5);
  EXPECT_EQ(label->EffectStyle(), esRaised);
  EXPECT_EQ(ownMouseEvents, 0);

  label->SetEnabled(false);
  label->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
  EXPECT_EQ(label->EffectStyle(), esRaised);
}

TEST_F(EffectLabel, PlainLabelPassesTheMouseOnAndKeepsItsLook) {
  int downs = 0, moves = 0, ups = 0, clicks = 0;
  label->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
  label->OnMouseMove = [&](TObject*, TShiftState, int, int) { ++moves; };
  label->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
  label->OnClick = [&](TObject*) { ++clicks; };
  Mouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 6, 6, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 6, 6);
  EXPECT_EQ(label->EffectStyle(), esRaised);
  EXPECT_EQ((std::vector<int>{downs, moves, ups, clicks}), (std::vector<int>{1, 1, 1, 1}));
}

// ---------------------------------------------------------------- drawing

constexpr TColor kShadowInk = clRed;
constexpr TColor kHighlightInk = clLime;
constexpr TColor kCaptionInk = clBlue;

// Each layer is the caption's own ink moved by the layer's offset and cut at
// the label's edges; later layers cover earlier ones. The offsets are
// checked by composing the expected picture from a one-layer rendering.
TEST_F(EffectLabel, LayersLieAtTheirOffsetsInDrawingOrder) {
  struct Case {
    TEffectDirection dirHighlight;
    int depthHighlight;
    TEffectDirection dirShadow;
    int depthShadow;
    QPoint shadow, highlight, caption;
  };
  const Case cases[] = {
      {edUpLeft, 1, edDownRight, 1, {2, 2}, {0, 0}, {1, 1}},     // raised
      {edDownRight, 1, edUpLeft, 1, {0, 0}, {2, 2}, {1, 1}},     // sunken
      {edNone, 0, edDownRight, 2, {2, 2}, {0, 0}, {0, 0}},       // shadow
      {edDownRight, 1, edDownRight, 5, {5, 5}, {1, 1}, {0, 0}},  // flying
      {edUp, 3, edLeft, 2, {1, 3}, {3, 0}, {3, 3}},
      {edUpRight, 2, edDownLeft, 4, {0, 8}, {6, 2}, {4, 4}},
      {edRight, 4, edDown, 10, {0, 10}, {4, 0}, {0, 0}},  // the far layer runs past the bottom
      {edLeft, 3, edUp, 1, {3, 2}, {0, 3}, {3, 3}},
  };
  label->SetCaption("Hy");
  label->Font().SetHeight(-16);

  // The plain caption alone, on the face.
  label->SetEffectStyle(esNone);
  label->SetColourHighlight(clBlack);
  label->SetColourShadow(clBlack);
  label->Font().SetColor(clBlack);
  const QImage plain = Render();
  const QRgb face = plain.pixel(0, 0);
  std::vector<QPoint> ink;
  for (int y = kTop; y < kTop + label->Height(); ++y)
    for (int x = kLeft; x < kLeft + label->Width(); ++x)
      if (plain.pixel(x, y) != face) ink.push_back(QPoint(x, y));
  ASSERT_GT(ink.size(), 20u);

  label->SetColourShadow(kShadowInk);
  label->SetColourHighlight(kHighlightInk);
  label->Font().SetColor(kCaptionInk);
  const QRect area(kLeft, kTop, label->Width(), label->Height());
  for (const Case& c : cases) {
    label->SetDirectionHighlight(c.dirHighlight);
    label->SetDepthHighlight(static_cast<TEffectDepth>(c.depthHighlight));
    label->SetDirectionShadow(c.dirShadow);
    label->SetDepthShadow(static_cast<TEffectDepth>(c.depthShadow));
    QImage expected = plain;
    for (const QPoint& p : ink) expected.setPixel(p, face);
    const std::pair<QPoint, TColor> layers[] = {
        {c.shadow, kShadowInk}, {c.highlight, kHighlightInk}, {c.caption, kCaptionInk}};
    for (const auto& [offset, colour] : layers)
      for (const QPoint& p : ink)
        if (area.contains(p + offset)) expected.setPixel(p + offset, ColorToQRgb(colour));
    const QImage drawn = Render();
    EXPECT_EQ(drawn, expected) << "highlight " << int(c.dirHighlight) << "x" << c.depthHighlight << ", shadow "
                               << int(c.dirShadow) << "x" << c.depthShadow;
  }
}

TEST_F(EffectLabel, UnrotatedCaptionBreaksAtWordsAndFillsOnlyWhenOpaque) {
  label->SetEffectStyle(esNone);
  label->SetWordWrap(false);
  label->SetBounds(kLeft, kTop, 60, 60);
  label->Font().SetHeight(-16);
  label->Font().SetColor(clBlack);
  label->SetCaption("Word word");
  QImage image = Render();
  const QRgb face = image.pixel(0, 0);
  auto inkRows = [&](const QImage& img) {
    std::vector<int> rows;
    for (int y = kTop; y < kTop + label->Height(); ++y)
      for (int x = kLeft; x < kLeft + label->Width(); ++x)
        if (img.pixel(x, y) != face) {
          rows.push_back(y);
          break;
        }
    return rows;
  };
  // Two lines: ink well below the first line's height.
  std::vector<int> rows = inkRows(image);
  ASSERT_FALSE(rows.empty());
  EXPECT_GT(rows.back() - rows.front(), 20);
  EXPECT_EQ(image.pixel(kLeft + 59, kTop + 59), face);

  label->SetTransparent(false);
  label->SetColor(clYellow);
  image = Render();
  EXPECT_EQ(QRgbToColor(image.pixel(kLeft + 59, kTop + 59)), clYellow);
  EXPECT_EQ(QRgbToColor(image.pixel(kLeft, kTop)), clYellow);
}

// A turned caption is one line turned counter-clockwise about its reference
// point, placed so that its middle falls on (half, half): its ink is the
// unturned ink turned the same way.
TEST_F(EffectLabel, RotatedCaptionTurnsAboutItsMiddle) {
  label->SetEffectStyle(esNone);
  label->SetBounds(kLeft, kTop, 120, 120);
  label->Font().SetName("MS Sans Serif");  // a T without foot serifs
  label->Font().SetHeight(-40);
  label->Font().SetStyle(fsBold);
  label->Font().SetColor(clBlack);
  label->SetCaption("T");

  TCanvas measure;
  measure.Font().Assign(label->Font());
  const int W = measure.TextWidth("T"), H = measure.TextHeight("T");
  const int half = measure.TextWidth("T   ") / 2;
  // The unturned ink around the reference point.
  QImage flat(W, H, QImage::Format_RGB32);
  flat.fill(Qt::white);
  {
    TCanvas c(&flat);
    c.Font().Assign(label->Font());
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.TextOut(0, 0, "T");
  }
  QRect flatInk;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (flat.pixel(x, y) != qRgb(255, 255, 255)) flatInk |= QRect(x, y, 1, 1);
  ASSERT_FALSE(flatInk.isEmpty());

  struct Case {
    TAngleRange angle;
    int cosv, sinv;
  };
  for (const Case& c : {Case{90, 0, 1}, Case{180, -1, 0}}) {
    label->SetAngle(c.angle);
    const QImage image = Render();
    const QRgb face = image.pixel(0, 0);
    QRect ink;
    for (int y = kTop; y < kTop + 120; ++y)
      for (int x = kLeft; x < kLeft + 120; ++x)
        if (image.pixel(x, y) != face) ink |= QRect(x - kLeft, y - kTop, 1, 1);
    ASSERT_FALSE(ink.isEmpty()) << c.angle;
    const int x0 = half - static_cast<int>(W * 0.5 * c.cosv) - static_cast<int>(H * 0.5 * c.sinv);
    const int y0 = half + static_cast<int>(W * 0.5 * c.sinv) - static_cast<int>(H * 0.5 * c.cosv);
    // A point (u, v) of the line turned: (x0 + u cos + v sin, y0 - u sin + v cos).
    QRect want;
    for (QPoint corner : {flatInk.topLeft(), flatInk.bottomRight() + QPoint(1, 1)}) {
      const int u = corner.x(), v = corner.y();
      want |= QRect(QPoint(x0 + u * c.cosv + v * c.sinv, y0 - u * c.sinv + v * c.cosv), QSize(1, 1));
    }
    want.adjust(0, 0, -1, -1);  // from pixel edges back to pixels
    SCOPED_TRACE(c.angle);
    // Hinting may differ by a pixel once the glyph is turned.
    EXPECT_NEAR(ink.left(), want.left(), 1);
    EXPECT_NEAR(ink.right(), want.right(), 1);
    EXPECT_NEAR(ink.top(), want.top(), 1);
    EXPECT_NEAR(ink.bottom(), want.bottom(), 1);
    // The T's bar faces left when turned a quarter, down when turned half.
    auto inkAt = [&](int x, int y) { return image.pixel(kLeft + x, kTop + y) != face; };
    int barSide = 0, stemSide = 0;
    for (int i = ink.top(); i <= ink.bottom(); ++i) {
      if (c.angle == 90) {
        barSide += inkAt(ink.left() + 1, i);
        stemSide += inkAt(ink.right() - 1, i);
      }
    }
    for (int i = ink.left(); i <= ink.right(); ++i) {
      if (c.angle == 180) {
        barSide += inkAt(i, ink.bottom() - 1);
        stemSide += inkAt(i, ink.top() + 1);
      }
    }
    EXPECT_GT(barSide, 2 * stemSide);
  }
}

// ---------------------------------------------------------------- on the main window

class MainWindowEffectLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    ShipIconFiles(m.process.files);
    Application()->Initialize();
    Application()->CreateForm(Form1);
    Form1->SetClientWidth(389);
    Form1->PaintTo(image);
  }
  void TearDown() override {
    Form1 = nullptr;
    Form2 = nullptr;
  }

  // Every pixel of the control in the caption's colour, in form coordinates.
  std::vector<QPoint> CaptionInk(TControl* c) {
    std::vector<QPoint> ink;
    const POINT o = c->OriginInForm();
    for (int y = o.y; y < o.y + c->Height(); ++y)
      for (int x = o.x; x < o.x + c->Width(); ++x)
        if (QRgbToColor(image.pixel(x, y)) == c->Font().Color()) ink.push_back(QPoint(x, y));
    return ink;
  }
  bool AnyOf(TControl* c, TColor colour) {
    const POINT o = c->OriginInForm();
    for (int y = o.y; y < o.y + c->Height(); ++y)
      for (int x = o.x; x < o.x + c->Width(); ++x)
        if (QRgbToColor(image.pixel(x, y)) == colour) return true;
    return false;
  }
  TColor At(QPoint p) { return QRgbToColor(image.pixel(p)); }
  // Sunken maroon, as the image shows it: under every maroon pixel, one
  // step down and right, lies the red layer (or more caption), unless the
  // control's edge cuts it off there; the white one lies up and left.
  void ExpectSunkenMaroonTitle(TLabelEffect* title) {
    EXPECT_EQ(title->EffectStyle(), esSunken);
    EXPECT_EQ(title->ColourScheme(), csCustom);
    EXPECT_EQ(title->ColourHighlight(), clRed);
    EXPECT_EQ(title->ColourShadow(), clWhite);
    EXPECT_EQ(title->Font().Color(), clMaroon);
    const POINT o = title->OriginInForm();
    const QRect inside(o.x, o.y, title->Width(), title->Height());
    const std::vector<QPoint> ink = CaptionInk(title);
    ASSERT_GT(ink.size(), 100u);
    for (const QPoint& p : ink) {
      const TColor below = At(p + QPoint(1, 1)), above = At(p - QPoint(1, 1));
      if (inside.contains(p + QPoint(1, 1))) {
        ASSERT_TRUE(below == clRed || below == clMaroon) << p.x() << "," << p.y();
      }
      ASSERT_TRUE(above == clWhite || above == clRed || above == clMaroon) << p.x() << "," << p.y();
    }
    EXPECT_TRUE(AnyOf(title, clWhite));
  }

  sim::SimMachine m;
  QImage image;
};

TEST_F(MainWindowEffectLabels, TitleBandIsSunkenMaroonWithRedAndWhiteLayers) {
  EXPECT_EQ(Form1->titlebar->Height(), 27);
  ExpectSunkenMaroonTitle(Form1->titlebar);
}

// The splash and about window's title has the same look.
TEST_F(MainWindowEffectLabels, AboutWindowTitleIsSunkenMaroonWithRedAndWhiteLayers) {
  Application()->CreateForm(Form2);
  Form2->PaintTo(image);
  EXPECT_EQ(Form2->LabelEffect2->Caption(), "LUMBRA '98 Deluxe");
  ExpectSunkenMaroonTitle(Form2->LabelEffect2);
}

// The five buttons are raised: white above left of their caption, black
// below right somewhere.
TEST_F(MainWindowEffectLabels, TextButtonsAreRaised) {
  for (TLabelEffect* b : {Form1->t, Form1->expand, Form1->topper, Form1->LabelEffect3, Form1->LabelEffect1}) {
    SCOPED_TRACE(b->Name());
    EXPECT_TRUE(b->AsButton());
    EXPECT_EQ(b->EffectStyle(), esRaised);
    const std::vector<QPoint> ink = CaptionInk(b);
    ASSERT_GT(ink.size(), 20u);
    for (const QPoint& p : ink) {
      const TColor above = At(p - QPoint(1, 1));
      ASSERT_TRUE(above == clWhite || above == b->Font().Color()) << p.x() << "," << p.y();
    }
    EXPECT_TRUE(AnyOf(b, clBlack));
  }
}

TEST_F(MainWindowEffectLabels, PressingTheTitleButtonRunsItsClickWhileSunken) {
  TLabelEffect* t = Form1->t;
  const POINT o = t->OriginInForm();
  const LPARAM at = MAKELPARAM(o.x + 5, o.y + 5);
  HostSendMessage(Form1->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_EQ(t->EffectStyle(), esSunken);
  HostSendMessage(Form1->Handle(), WM_LBUTTONUP, 0, at);
  EXPECT_EQ(t->Caption(), "&Title On");
  EXPECT_EQ(t->EffectStyle(), esRaised);
}

}  // namespace
}  // namespace lumbra
