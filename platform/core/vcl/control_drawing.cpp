/*
 * Insets rectangles and builds the disabled look by drawing the same text twice.
 */
#include "platform/core/vcl/control_drawing.h"

namespace lumbra {

TRect Inset(TRect r, int d) { return TRect{r.left + d, r.top + d, r.right - d, r.bottom - d}; }

void DrawDisabledText(TCanvas& canvas, const std::string& text, TRect r, UINT format) {
  TColor old = canvas.Font().Color();
  // The highlight copy goes down first, one pixel right and down, so the shadow copy lies over it.
  TRect lit{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
  canvas.Font().SetColor(clBtnHighlight);
  canvas.DrawText(text, lit, format);
  canvas.Font().SetColor(clBtnShadow);
  canvas.DrawText(text, r, format);
  canvas.Font().SetColor(old);
}

}  // namespace lumbra
