// TSpotLabel: the plain label with a hover colour. While the pointer is over
// it the caption is drawn in SpotColor, otherwise in NormalColor; the colour
// is put into Font only when the label paints.
#pragma once

#include "platform/core/vcl/stdctrls.h"

namespace lumbra {

class TSpotLabel : public TLabel {
 public:
  // NormalColor starts as the new font's colour (clWindowText), SpotColor
  // as clBlue.
  explicit TSpotLabel(TComponent* owner);

  bool InSpot() const { return inSpot_; }
  // Both writes store the value only; the next paint shows it.
  TColor NormalColor() const { return normalColor_; }
  void SetNormalColor(TColor c) { normalColor_ = c; }
  TColor SpotColor() const { return spotColor_; }
  void SetSpotColor(TColor c) { spotColor_ = c; }

  void Paint(TCanvas& canvas) override;
  // Takes CM_MOUSEENTER and CM_MOUSELEAVE itself and does not pass them on.
  void WndProc(TMessage& message) override;

 private:
  bool inSpot_ = false;
  TColor normalColor_;
  TColor spotColor_;
};

}  // namespace lumbra
