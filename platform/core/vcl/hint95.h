// THint95 (unit Hint95): puts the application's hints into Windows 95
// tooltips and sets the hint timing the program relies on.
#pragma once

#include "platform/core/vcl/classes.h"
#include "platform/core/vcl/forms.h"

namespace lumbra {

enum class THintStyle { hsWindows95 };

// A tooltip in the Windows 95 style: a raised one-pixel edge, the info
// colours and the status-bar font.
class THint95Window : public THintWindow {
 public:
  explicit THint95Window(TComponent* owner);
  TRect CalcHintRect(int maxWidth, const std::string& text) override;

 protected:
  void Paint(TCanvas& canvas) override;
};

class THint95 : public TComponent {
 public:
  explicit THint95(TComponent* owner);

  THintStyle HintStyle() const { return hintStyle_; }
  void SetHintStyle(THintStyle style);

  static constexpr int kHintPause = 500;
  static constexpr int kHintShortPause = 25;
  static constexpr int kHintHidePause = 5000;

 private:
  void install();
  THintStyle hintStyle_ = THintStyle::hsWindows95;
};

}  // namespace lumbra
