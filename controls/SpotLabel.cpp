#include "controls/SpotLabel.h"

namespace lumbra {

TSpotLabel::TSpotLabel(TComponent* owner) : TLabel(owner), normalColor_(Font().Color()), spotColor_(clBlue) {}

void TSpotLabel::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CM_MOUSEENTER:
      inSpot_ = true;
      Invalidate();
      return;
    case CM_MOUSELEAVE:
      inSpot_ = false;
      Invalidate();
      return;
    default: TLabel::WndProc(message);
  }
}

void TSpotLabel::Paint(TCanvas& canvas) {
  // Through the font's change notice: a paint that changes the colour asks
  // for one more, which finds the colour in place.
  Font().SetColor(inSpot_ ? spotColor_ : normalColor_);
  canvas.Font().SetColor(Font().Color());
  TLabel::Paint(canvas);
}

}  // namespace lumbra
