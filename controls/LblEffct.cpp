/*
 * Draws a caption as text layers: shadow first, highlight next, the caption's own colour on top,
 * the first two moved by a direction times a depth. Styles preset directions and depths, schemes
 * preset colours, and both go through the ordinary property setters. Two flags tell those setters
 * whether a preset or an outside caller is writing; an outside write turns the style or scheme
 * into custom. In button mode the mouse handlers switch between the raised and sunken styles, and
 * painting follows from the stored values.
 */
#include "controls/LblEffct.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace lumbra {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalf = 0.5;
constexpr int kFontPoints = 20;
// The caption goes to the formatted-text routine through a buffer of this
// size, terminating zero included.
constexpr std::size_t kCaptionBuffer = 256;
// Tenths of a degree per degree in a font's escapement.
constexpr int kEscapementPerDegree = 10;
// The rotated background box is the caption's box grown by these.
constexpr int kBoxGrowWidth = 7;
constexpr int kBoxGrowHeight = 5;
// Width of the spaces measured after a rotated caption to find its centre.
const char* const kCentreSpaces = "   ";

constexpr int kDirectionCount = 9;
constexpr int kStyleCount = 6;

// One step in each direction, multiplied by a depth in Paint. A diagonal moves a full step on both
// axes, so depth 2 down-right is (2, 2).
struct TDirectionVector {
  int dx;
  int dy;
};

// Indexed by TEffectDirection; y grows downward.
constexpr TDirectionVector kDirectionVectors[kDirectionCount] = {
    {0, 0}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1},
};

// The enum value indexes the table unchecked; the direction setters keep that in range by ignoring
// values from kDirectionCount up.
TDirectionVector vectorOf(TEffectDirection d) { return kDirectionVectors[static_cast<int>(d)]; }

// Truncation toward zero of a value computed in floating point.
int Tr(double v) { return static_cast<int>(v); }

// The caption as the formatted-text routine gets it: up to the first zero,
// at most one byte short of the buffer, without a torn UTF-8 character.
std::string captionBuffer(const std::string& caption) {
  std::string text(caption.c_str());
  if (text.size() < kCaptionBuffer) return text;
  text.resize(kCaptionBuffer - 1);
  // Walks back over continuation bytes to the last character's first byte. If a two-byte character
  // straddles the cut, only its first byte remains at index 254: it needs 2 bytes, has 1, and the
  // text shrinks to 254.
  std::size_t lead = text.size();
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead > 0) {
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (text.size() - (lead - 1) < need) text.resize(lead - 1);
  }
  return text;
}

}  // namespace

TLabelEffect::TLabelEffect(TComponent* owner) : TLabel(owner) {
  schemeColours_ = {{
      {clWhite, clBlack, clGray},   // csCustom: a copy of csWindows to begin with
      {clWhite, clGray, clBlack},   // csText
      {clWhite, clBlack, clGray},   // csWindows
      {clWhite, clBlack, clSilver}, // csEmbossed
      {clYellow, clBlack, clOlive}, // csGold
      {clAqua, clNavy, clTeal},     // csSteel
  }};
  degToRad_ = kPi / 180.0;
  const TSchemeColours& windows = SchemeColours(TColourScheme::csWindows);
  // Written to the fields directly, because a setter takes a changed value for an outside write
  // and would move the scheme to csCustom.
  colourHighlight_ = windows.Highlight;
  Font().SetColor(windows.Text);
  colourShadow_ = windows.Shadow;
  SetAutoSize(false);
  SetTransparent(true);
  Font().SetName("Times New Roman");
  Font().SetSize(kFontPoints);
}

// ---------------------------------------------------------------- property writes

void TLabelEffect::SetDepthHighlight(TEffectDepth v) {
  if (v > MaxDepth || v == depthHighlight_) return;
  depthHighlight_ = v;
  // The new depth is stored first, because esCustom keeps the depths and directions it finds. The
  // switch also ends button mode and restores the scheme's highlight colour.
  if (!inStyleChange_) SetEffectStyle(TEffectStyle::esCustom);
  Refresh();
}

void TLabelEffect::SetDepthShadow(TEffectDepth v) {
  if (v > MaxDepth || v == depthShadow_) return;
  depthShadow_ = v;
  if (!inStyleChange_) SetEffectStyle(TEffectStyle::esCustom);
  Refresh();
}

void TLabelEffect::SetDirectionHighlight(TEffectDirection v) {
  if (static_cast<int>(v) >= kDirectionCount || v == directionHighlight_) return;
  directionHighlight_ = v;
  if (!inStyleChange_) SetEffectStyle(TEffectStyle::esCustom);
  Refresh();
}

void TLabelEffect::SetDirectionShadow(TEffectDirection v) {
  if (static_cast<int>(v) >= kDirectionCount || v == directionShadow_) return;
  directionShadow_ = v;
  if (!inStyleChange_) SetEffectStyle(TEffectStyle::esCustom);
  Refresh();
}

void TLabelEffect::SetColourHighlight(TColor v) {
  if (v == colourHighlight_) return;
  colourHighlight_ = v;
  // The custom row must hold the new colour before the scheme switches, since the switch applies
  // that whole row. After csGold the row is yellow, black, olive; writing clAqua makes it aqua,
  // black, olive, so the other two colours survive.
  schemeColours_[static_cast<int>(TColourScheme::csCustom)].Highlight = v;
  if (!inSchemeChange_) SetColourScheme(TColourScheme::csCustom);
  Refresh();
}

void TLabelEffect::SetColourShadow(TColor v) {
  if (v == colourShadow_) return;
  colourShadow_ = v;
  schemeColours_[static_cast<int>(TColourScheme::csCustom)].Shadow = v;
  if (!inSchemeChange_) SetColourScheme(TColourScheme::csCustom);
  Refresh();
}

// Applies the preset's row; the guards keep the nested writes from turning
// the style or the scheme into custom.
void TLabelEffect::SetEffectStyle(TEffectStyle v) {
  if (static_cast<int>(v) >= kStyleCount || v == effectStyle_) return;
  using enum TEffectDirection;
  inStyleChange_ = true;
  inSchemeChange_ = true;
  effectStyle_ = v;
  // esFlying replaces the highlight colour, so each style change starts again from the scheme's
  // own.
  SetColourHighlight(SchemeColours(colourScheme_).Highlight);
  switch (v) {
    case TEffectStyle::esNone:
      SetDirectionHighlight(edNone);
      SetDirectionShadow(edNone);
      SetDepthHighlight(0);
      SetDepthShadow(0);
      SetAsButton(false);
      break;
    case TEffectStyle::esCustom:
      SetAsButton(false);
      break;
    // Raised and sunken differ only in swapped directions. Neither touches button mode, because a
    // button alternates between them while it is used.
    case TEffectStyle::esRaised:
      SetDirectionHighlight(edUpLeft);
      SetDirectionShadow(edDownRight);
      SetDepthHighlight(1);
      SetDepthShadow(1);
      break;
    case TEffectStyle::esSunken:
      SetDirectionHighlight(edDownRight);
      SetDirectionShadow(edUpLeft);
      SetDepthHighlight(1);
      SetDepthShadow(1);
      break;
    case TEffectStyle::esShadow:
      SetDirectionHighlight(edNone);
      SetDirectionShadow(edDownRight);
      SetDepthHighlight(0);
      SetDepthShadow(2);
      SetAsButton(false);
      break;
    case TEffectStyle::esFlying:
      SetDirectionHighlight(edDownRight);
      SetDirectionShadow(edDownRight);
      SetDepthHighlight(1);
      SetDepthShadow(5);
      // Overrides the highlight set above the switch. Under csWindows both effect layers become
      // black, one and five pixels down-right of the caption.
      SetColourHighlight(SchemeColours(colourScheme_).Shadow);
      SetAsButton(false);
      break;
  }
  inStyleChange_ = false;
  inSchemeChange_ = false;
}

void TLabelEffect::SetColourScheme(TColourScheme v) {
  if (static_cast<int>(v) >= SchemeCount || v == colourScheme_) return;
  inSchemeChange_ = true;
  colourScheme_ = v;
  const TSchemeColours chosen = SchemeColours(v);
  SetColourHighlight(chosen.Highlight);
  Font().SetColor(chosen.Text);
  SetColourShadow(chosen.Shadow);
  // The setters store only highlight and shadow, and skip unchanged values. Copying the whole row
  // brings the text colour along, so a later single-colour change starts from this scheme.
  if (v != TColourScheme::csCustom) schemeColours_[static_cast<int>(TColourScheme::csCustom)] = chosen;
  inSchemeChange_ = false;
}

void TLabelEffect::SetAsButton(bool v) {
  if (v == asButton_) return;
  asButton_ = v;
  // Switching button mode off leaves the current style as it is.
  if (v) SetEffectStyle(TEffectStyle::esRaised);
}

void TLabelEffect::SetAngle(TAngleRange v) {
  if (v > MaxAngle || v == angle_) return;
  angle_ = v;
  // Cached here for Paint, which needs them for the caption's position and the background box.
  angleCos_ = std::cos(angle_ * degToRad_);
  angleSin_ = std::sin(angle_ * degToRad_);
  // Rotated text is drawn from a computed point, not aligned in a rectangle. Returning to angle 0
  // doesn't bring the earlier alignment back.
  if (angle_ != 0) SetAlignment(TAlignment::taLeftJustify);
  Invalidate();
}

// ---------------------------------------------------------------- button behaviour

bool TLabelEffect::Inside(int x, int y) const {
  const TRect client = ClientRect();
  // A label 100 pixels wide accepts x from 0 to 100, one past its last pixel.
  return x >= 0 && x <= client.width() && y >= 0 && y <= client.height();
}

void TLabelEffect::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!asButton_) {
    TLabel::MouseDown(button, shift, x, y);
    return;
  }
  if (button == TMouseButton::mbLeft && effectStyle_ != TEffectStyle::esSunken && Enabled())
    SetEffectStyle(TEffectStyle::esSunken);
}

void TLabelEffect::MouseMove(TShiftState shift, int x, int y) {
  if (!asButton_) {
    TLabel::MouseMove(shift, x, y);
    return;
  }
  // Dragging out of the label raises it and dragging back sinks it again. The comparison is exact,
  // so another button or modifier held as well changes nothing. Repeated moves on one side are
  // cheap, as an unchanged style returns at once.
  if (shift == ssLeft) SetEffectStyle(Inside(x, y) ? TEffectStyle::esSunken : TEffectStyle::esRaised);
}

void TLabelEffect::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (!asButton_) {
    TLabel::MouseUp(button, shift, x, y);
    return;
  }
  // A release outside needs no action here, as MouseMove raises the label when the drag leaves it.
  if (Inside(x, y)) SetEffectStyle(TEffectStyle::esRaised);
}

// ---------------------------------------------------------------- drawing

void TLabelEffect::RotateCanvasFont(TCanvas& canvas, int angle) {
  LOGFONTA lf;
  // Starts from the description of the current font, so that name, size and style carry over and
  // only the escapement and precision change. An angle of 45 becomes 450.
  GetObjectA(canvas.Font().Handle(), sizeof lf, &lf);
  lf.lfEscapement = angle * kEscapementPerDegree;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  canvas.Font().SetHandle(CreateFontIndirectA(lf));
}

void TLabelEffect::Paint(TCanvas& canvas) {
  // Recolouring and rotation below act on the canvas's font, leaving the label's own font and its
  // colour intact.
  canvas.Font().Assign(Font());
  if (angle_ != 0) RotateCanvasFont(canvas, angle_);

  // The rotated caption's reference point, so that its middle falls on
  // (half, half).
  const std::string& caption = Caption();
  int half = 0, w = 0, h = 0, x0 = 0, y0 = 0;
  if (angle_ != 0) {
    half = Tr(canvas.TextWidth(caption + kCentreSpaces) / 2);
    w = canvas.TextWidth(caption);
    h = canvas.TextHeight(caption);
    // Turns the offset from the middle to the text's top-left corner, with y downward. At 90
    // degrees, with w 100, h 20 and half 55, the start is (45, 105) and the text runs up to y 5,
    // centred on (55, 55).
    x0 = half - Tr(w * kHalf * angleCos_) - Tr(h * kHalf * angleSin_);
    y0 = half + Tr(w * kHalf * angleSin_) - Tr(h * kHalf * angleCos_);
  }

  if (!Transparent()) {
    canvas.Brush().SetColor(Color());
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    if (angle_ == 0) {
      canvas.FillRect(ClientRect());
    } else {
      // Half sizes of the grown box, turned about the same centre as the text. For the 90 degree
      // example they are 53.5 and 12.5, giving corners from (43, 2) to (67, 108).
      const double bw = (w + kBoxGrowWidth) * kHalf, bh = (h + kBoxGrowHeight) * kHalf;
      const int wc = Tr(bw * angleCos_), ws = Tr(bw * angleSin_);
      const int hc = Tr(bh * angleCos_), hs = Tr(bh * angleSin_);
      canvas.Polygon({TPoint{half - wc - hs, half + ws - hc}, TPoint{half + wc - hs, half - ws - hc},
                      TPoint{half + wc + hs, half - ws + hc}, TPoint{half - wc + hs, half + ws + hc}});
    }
  }
  // Without a clear brush, each text layer would fill its background and cover the layers beneath.
  canvas.Brush().SetStyle(TBrushStyle::bsClear);

  const std::string text = captionBuffer(caption);
  const TDirectionVector hd = vectorOf(directionHighlight_), sd = vectorOf(directionShadow_);
  const int hx = hd.dx * depthHighlight_, hy = hd.dy * depthHighlight_;
  const int sx = sd.dx * depthShadow_, sy = sd.dy * depthShadow_;
  // One origin for both axes keeps every layer at or right of and below the
  // client's top-left corner.
  const int effectOrigin = std::min({0, hx, sx, hy, sy});
  struct Layer {
    TColor colour;
    int ox, oy;
  };
  // Painted in this order, so the caption ends on top. For the raised style the origin is -1,
  // which puts the shadow at (2, 2), the highlight at (0, 0) and the caption at (1, 1).
  const Layer layers[] = {
      {colourShadow_, sx - effectOrigin, sy - effectOrigin},
      {colourHighlight_, hx - effectOrigin, hy - effectOrigin},
      {Font().Color(), -effectOrigin, -effectOrigin},
  };
  const UINT format = AlignmentFormat(Alignment()) | DT_WORDBREAK | DT_EXPANDTABS;
  const TRect client = ClientRect();
  for (const Layer& layer : layers) {
    canvas.Font().SetColor(layer.colour);
    if (angle_ == 0) {
      // The whole rectangle moves, keeping its width, so every layer wraps its words at the same
      // places.
      TRect r{client.left + layer.ox, client.top + layer.oy, client.right + layer.ox, client.bottom + layer.oy};
      canvas.DrawText(text, r, format);
    } else {
      // Takes the full caption, not the shortened buffer, and doesn't wrap it.
      canvas.TextOut(x0 + layer.ox, y0 + layer.oy, caption);
    }
  }

  // Leaves the canvas with an upright font for whatever is drawn next.
  if (angle_ != 0) RotateCanvasFont(canvas, 0);
}

DWORD TLabelEffect::AccessibleRole() const {
  // A role set explicitly wins over both the button's and the plain label's.
  return ExplicitAccessibleRole().value_or(asButton_ ? ROLE_SYSTEM_PUSHBUTTON : TLabel::AccessibleRole());
}

}  // namespace lumbra
