// TGauge: a bar that shows how far a value has come from MinValue to
// MaxValue, with the percentage written across it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/vcl/controls.h"

namespace lumbra {

// Pie and needle gauges are not provided: the program shows bars only.
enum class TGaugeKind { gkHorizontalBar, gkVerticalBar };

class TGauge : public TGraphicControl {
 public:
  explicit TGauge(TComponent* owner);

  TGaugeKind Kind() const { return kind_; }
  void SetKind(TGaugeKind k);
  // 64-bit, as memory sizes in bytes are shown on a gauge.
  std::int64_t MinValue() const { return minValue_; }
  void SetMinValue(std::int64_t v);
  std::int64_t MaxValue() const { return maxValue_; }
  void SetMaxValue(std::int64_t v);
  // Kept within MinValue..MaxValue.
  std::int64_t Progress() const { return progress_; }
  void SetProgress(std::int64_t v);
  void AddProgress(std::int64_t v) { SetProgress(progress_ + v); }
  // The way from MinValue to Progress in percent of the range, rounded toward
  // zero; 0 for an empty range.
  int PercentDone() const;
  bool ShowText() const { return showText_; }
  void SetShowText(bool v);
  TColor ForeColor() const { return foreColor_; }
  void SetForeColor(TColor c);
  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor c);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  // bsSingle (a one-pixel black frame) or bsNone.
  void SetBorderStyle(TBorderStyle s);

  // The text written across the bar ("42%").
  std::string PercentText() const;
  void Paint(TCanvas& canvas) override;

  // What it is to an assistive technology (control_accessible.cpp).
  // The percentage the bar shows is its value.
  DWORD AccessibleRole() const override;
  std::string AccessibleValue() const override;

 private:
  // What a value write can change on screen: the bar's filled size and,
  // when shown, the percentage.
  struct Look {
    int fill;
    int percent;
    bool operator==(const Look&) const = default;
  };
  Look look() const;
  TRect barRect() const;
  int fillSize(const TRect& bar) const;
  void setValues(std::int64_t minValue, std::int64_t maxValue, std::int64_t progress);

  TGaugeKind kind_ = TGaugeKind::gkHorizontalBar;
  std::int64_t minValue_ = 0;
  std::int64_t maxValue_ = 100;
  std::int64_t progress_ = 0;
  bool showText_ = true;
  TColor foreColor_ = clBlack;
  TColor backColor_ = clWhite;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
};

}  // namespace lumbra
