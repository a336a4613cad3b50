/*
 * Shows a line or block of text in a frameless, top-most window with the info colours.
 * CalcHintRect sizes the window for a text, ActivateHint places and shows it, and Paint insets the
 * text by the same margins that were added when measuring.
 */
#include "platform/core/vcl/hint_window.h"

#include <algorithm>

#include "platform/core/user/windows.h"
#include "platform/core/vcl/application.h"

namespace lumbra {

THintWindow::THintWindow(TComponent* owner) : TCustomForm(owner, "THintWindow") {
  SetBorderStyle(TBorderStyle::bsNone);
  SetColor(clInfoBk);
  Font().SetName("MS Sans Serif");
  Font().SetHeight(-11);
  Font().SetColor(clInfoText);
}

TRect THintWindow::CalcHintRect(int maxWidth, const std::string& text) {
  TCanvas measure;
  measure.Font().Assign(Font());
  TRect r{0, 0, maxWidth, 0};
  measure.DrawText(text, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  // A one-pixel frame and two pixels of air beside the text.
  r.right += 6;
  // The height grows by the frame alone: text measured at 80 by 13 needs a window of 86 by 15.
  r.bottom += 2;
  return r;
}

void THintWindow::ActivateHint(const TRect& rect, const std::string& text) {
  SetCaption(text);
  SetBounds(rect.left, rect.top, rect.width(), rect.height());
  // Above every window, top-most ones included, without taking the focus.
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!Visible()) SetVisible(true);
  // A hint already visible skips SetVisible, so its new text needs this repaint.
  InvalidateForm();
}

// Only hides the form, and does nothing when it is already hidden.
void THintWindow::ReleaseHandle() {
  if (Visible()) SetVisible(false);
}

void THintWindow::Paint(TCanvas& canvas) {
  TRect r = ClientRect();
  canvas.Brush().SetColor(clWindowFrame);
  canvas.FrameRect(r);
  r = TRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  canvas.Brush().SetColor(Color());
  canvas.FillRect(r);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  TRect text{r.left + 2, r.top, r.right - 2, r.bottom};
  canvas.DrawText(Caption(), text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

}  // namespace lumbra
