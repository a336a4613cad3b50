/*
 * Draws a value within a range as a two-colour bar, with an optional percentage across it. The
 * range and progress setters go through setValues, which compares the look before and after
 * storing the numbers, so a change too small to see causes no repaint. Paint and that comparison
 * share barRect and fillSize and so agree on the filled size.
 */
#include "platform/core/vcl/gauges.h"

#include <algorithm>
#include <cstdio>

namespace lumbra {

namespace {
// Exact for any 64-bit range (the span of a full range overflows 64 bits).
__extension__ typedef __int128 Wide;
}  // namespace

TGauge::TGauge(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 100, 100); }

int TGauge::PercentDone() const {
  Wide span = static_cast<Wide>(maxValue_) - minValue_;
  if (span <= 0) return 0;
  Wide done = static_cast<Wide>(progress_) - minValue_;
  // With 0..3 and progress 2 this gives 200 / 3 = 66; 100 appears only once progress reaches the
  // maximum.
  return static_cast<int>(done * 100 / span);
}

std::string TGauge::PercentText() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d%%", PercentDone());
  return buf;
}

TRect TGauge::barRect() const {
  TRect r = ClientRect();
  if (borderStyle_ == TBorderStyle::bsSingle) r = TRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  // A control too small for its frame gets an empty bar, not a negative one: at width 1, left is 1
  // and right 0, so right becomes 1.
  r.right = std::max(r.left, r.right);
  r.bottom = std::max(r.top, r.bottom);
  return r;
}

int TGauge::fillSize(const TRect& bar) const {
  // The bar follows the percentage shown, so both change together.
  int length = kind_ == TGaugeKind::gkHorizontalBar ? bar.width() : bar.height();
  return length * PercentDone() / 100;
}

// Hidden text counts as -1, which no percentage equals. On a 50-pixel bar, 42 and 43 percent both
// fill 21 pixels, so without text they look the same.
TGauge::Look TGauge::look() const { return Look{fillSize(barRect()), showText_ ? PercentDone() : -1}; }

void TGauge::setValues(std::int64_t minValue, std::int64_t maxValue, std::int64_t progress) {
  Look before = look();
  minValue_ = minValue;
  maxValue_ = maxValue;
  // std::clamp needs minimum <= maximum; SetMinValue and SetMaxValue adjust the other bound first
  // to keep that true.
  progress_ = std::clamp(progress, minValue_, maxValue_);
  if (look() == before) return;
  Invalidate();
  // Told as often as the bar is drawn again, never more.
  NotifyAccessible(EVENT_OBJECT_VALUECHANGE);
}

void TGauge::SetMinValue(std::int64_t v) {
  if (v == minValue_) return;
  // A minimum above the maximum takes the maximum along.
  setValues(v, std::max(v, maxValue_), progress_);
}

void TGauge::SetMaxValue(std::int64_t v) {
  if (v == maxValue_) return;
  setValues(std::min(v, minValue_), v, progress_);
}

void TGauge::SetProgress(std::int64_t v) { setValues(minValue_, maxValue_, v); }

void TGauge::SetKind(TGaugeKind k) {
  if (k == kind_) return;
  kind_ = k;
  Invalidate();
}

void TGauge::SetShowText(bool v) {
  if (v == showText_) return;
  showText_ = v;
  Invalidate();
}

void TGauge::SetForeColor(TColor c) {
  if (c == foreColor_) return;
  foreColor_ = c;
  Invalidate();
}

void TGauge::SetBackColor(TColor c) {
  if (c == backColor_) return;
  backColor_ = c;
  Invalidate();
}

void TGauge::SetBorderStyle(TBorderStyle s) {
  // Folded before the comparison, so another framed style on a framed gauge changes nothing.
  if (s != TBorderStyle::bsNone) s = TBorderStyle::bsSingle;
  if (s == borderStyle_) return;
  borderStyle_ = s;
  Invalidate();
}

void TGauge::Paint(TCanvas& canvas) {
  if (borderStyle_ == TBorderStyle::bsSingle) {
    canvas.Brush().SetColor(clBlack);
    canvas.FrameRect(ClientRect());
  }
  TRect bar = barRect();
  int fill = fillSize(bar);
  TRect filled = bar, empty = bar;
  if (kind_ == TGaugeKind::gkHorizontalBar) {
    filled.right = bar.left + fill;
    empty.left = filled.right;
  } else {
    // A vertical bar fills from the bottom up.
    filled.top = bar.bottom - fill;
    empty.bottom = filled.top;
  }
  canvas.Brush().SetColor(foreColor_);
  canvas.FillRect(filled);
  canvas.Brush().SetColor(backColor_);
  canvas.FillRect(empty);
  if (!showText_) return;
  // The text in the colour of the other part wherever it crosses a part.
  std::string text = PercentText();
  // Centred on the whole bar, so both clipped passes below draw the same glyphs in the same place.
  int x = bar.left + (bar.width() - canvas.TextWidth(text)) / 2;
  int y = bar.top + (bar.height() - canvas.TextHeight(text)) / 2;
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.Font().SetColor(backColor_);
  if (filled.width() > 0 && filled.height() > 0) canvas.TextRect(filled, x, y, text);
  canvas.Font().SetColor(foreColor_);
  if (empty.width() > 0 && empty.height() > 0) canvas.TextRect(empty, x, y, text);
}

}  // namespace lumbra
