/*
 * Measures a caption and draws it with one shared set of DrawText flags, so the size worked out
 * and the text painted agree. Setters that affect the measurement end in AdjustBounds, which
 * resizes the label while autosizing is on; those that only move or recolour the text just ask for
 * a repaint. Paint works from the current bounds and never changes them.
 */
#include "platform/core/vcl/label.h"

#include <QFontMetrics>
#include <QStringList>

#include "platform/core/text.h"
#include "platform/core/vcl/control_drawing.h"

namespace lumbra {

namespace {

// How far italic glyphs lean past their advance: the label keeps that room
// on the right so the last letter is not cut.
int italicOverhang(const TFont& font, const std::string& caption, bool accelChars) {
  if (!(font.Style() & fsItalic)) return 0;
  const QString all = ToQString(caption);
  // Only what is drawn may be measured: "&File" counts as "File" and "A&&B" as "A&B".
  QString shown;
  for (qsizetype i = 0; i < all.size(); ++i) {
    if (accelChars && all[i] == QLatin1Char('&')) {
      if (i + 1 >= all.size() || all[i + 1] != QLatin1Char('&')) continue;  // a marker
      ++i;                                                                  // "&&" shows one "&"
    }
    shown += all[i];
  }
  QFontMetrics m(font.ToQFont());
  int extra = 0;
  // The widest lean of the lines counts, and never less than 0. QRect's right() is the last pixel
  // inside, hence the + 1: right 20 with an advance of 19 gives 2.
  for (const QString& line : shown.split(QLatin1Char('\n')))
    if (!line.isEmpty()) extra = std::max(extra, m.boundingRect(line).right() + 1 - m.horizontalAdvance(line));
  return extra;
}

}  // namespace

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  SetParentColor(true);
  SetBounds(0, 0, 65, 17);
  AdjustBounds();
}

UINT TLabel::TextFormat() const {
  UINT f = DT_EXPANDTABS | AlignmentFormat(alignment_);
  if (wordWrap_) f |= DT_WORDBREAK;
  if (!showAccelChar_) f |= DT_NOPREFIX;
  return f;
}

void TLabel::AdjustBounds() {
  if (!autoSize_) return;
  TCanvas measure;
  measure.Font().Assign(Font());
  // An empty caption still takes a line.
  std::string text = Caption().empty() ? std::string(" ") : Caption();
  // Wrapping needs a width to break at, so the present one is passed in; otherwise the measurement
  // starts from an empty rectangle.
  TRect r{0, 0, wordWrap_ ? Width() : 0, 0};
  measure.DrawText(text, r, TextFormat() | DT_CALCRECT);
  int width = r.width();
  if (!wordWrap_) width += italicOverhang(Font(), text, showAccelChar_);
  // With Left 100, Width 65 and a new width of 40, Left becomes 125 and the right edge stays at
  // 165.
  int left = Left();
  // A right-justified label grows to the left.
  if (alignment_ == TAlignment::taRightJustify) left += Width() - width;
  SetBounds(left, Top(), width, r.height());
}

void TLabel::CaptionChanged() {
  Invalidate();
  AdjustBounds();
}

void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TLabel::SetAlignment(TAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  Invalidate();
}

void TLabel::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  AdjustBounds();
}

void TLabel::SetShowAccelChar(bool v) {
  if (v == showAccelChar_) return;
  showAccelChar_ = v;
  Invalidate();
  AdjustBounds();
}

void TLabel::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  Invalidate();
}

void TLabel::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  Invalidate();
  AdjustBounds();
}

void TLabel::SetLayout(TTextLayout l) {
  if (l == layout_) return;
  layout_ = l;
  Invalidate();
}

void TLabel::Paint(TCanvas& canvas) {
  TRect r = ClientRect();
  if (!transparent_) {
    canvas.Brush().SetColor(Color());
    canvas.FillRect(r);
  }
  // A clear brush keeps the text from painting a background box, which a transparent label must
  // not have.
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  if (Caption().empty()) return;
  UINT format = TextFormat();
  // Text pushed to the right would lean over the edge, so its rectangle ends earlier by the
  // overhang. Wrapped text is left out here just as in AdjustBounds.
  if (alignment_ != TAlignment::taLeftJustify && !wordWrap_)
    r.right -= italicOverhang(Font(), Caption(), showAccelChar_);
  if (layout_ != TTextLayout::tlTop) {
    TRect calc = r;
    canvas.DrawText(Caption(), calc, format | DT_CALCRECT);
    // In a height of 40, text 16 high leaves 24: centred it starts 12 lower, at the bottom 24
    // lower.
    int spare = r.height() - calc.height();
    r.top += layout_ == TTextLayout::tlCenter ? spare / 2 : spare;
  }
  if (Enabled())
    canvas.DrawText(Caption(), r, format);
  else
    DrawDisabledText(canvas, Caption(), r, format);
}

}  // namespace lumbra
