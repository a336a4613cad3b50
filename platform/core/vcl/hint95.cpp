#include "platform/core/vcl/hint95.h"

namespace lumbra {

// ---------------------------------------------------------------- THint95Window

// The base window already has the status-bar font (MS Sans Serif, 8 points)
// and the info colours.
THint95Window::THint95Window(TComponent* owner) : THintWindow(owner) {}

TRect THint95Window::CalcHintRect(int maxWidth, const std::string& text) {
  // The raised edge takes the place of the frame; one more pixel of air
  // above and below the text.
  TRect r = THintWindow::CalcHintRect(maxWidth, text);
  r.bottom += 2;
  return r;
}

void THint95Window::Paint(TCanvas& canvas) {
  TRect r = ClientRect();
  Frame3D(canvas, r, clBtnHighlight, cl3DDkShadow, 1);
  canvas.Brush().SetColor(Color());
  canvas.FillRect(r);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  TRect text{r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
  canvas.DrawText(Caption(), text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

// ---------------------------------------------------------------- THint95

THint95::THint95(TComponent* owner) : TComponent(owner) {
  // In a form designer the running program's hints are left alone.
  if (!Designing()) install();
}

void THint95::SetHintStyle(THintStyle style) {
  if (style == hintStyle_) return;
  hintStyle_ = style;
  if (!Designing()) install();
}

void THint95::install() {
  TApplication* app = Application();
  // The factory holds nothing of this component: the hints keep working
  // after it is gone.
  app->SetHintWindowClass([] { return std::make_unique<THint95Window>(nullptr); });
  app->SetHintPause(kHintPause);
  app->SetHintShortPause(kHintShortPause);
  app->SetHintHidePause(kHintHidePause);
}

}  // namespace lumbra
