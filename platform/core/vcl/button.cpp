/*
 * Turns mouse and keyboard input into a pushed-in look and a click. One flag records a held left
 * button, another a held space bar, and the handler that ends one hold passes the other flag to
 * setPressed, so the button stays in while either lasts. setPressed repaints on a change, and
 * Paint then draws border, face and caption from the pressed, focused and enabled states.
 */
#include "platform/core/vcl/button.h"

#include "platform/core/vcl/control_drawing.h"

namespace lumbra {

namespace {

// The dotted focus rectangle: every other pixel of the outline.
void drawFocusRect(TCanvas& canvas, const TRect& r) {
  if (r.width() <= 0 || r.height() <= 0) return;
  for (int x = r.left; x < r.right; ++x) {
    // The parity of x + y picks the pixels, so the dots keep their rhythm round the corners: with
    // left and top both 4, the top edge gets x = 4, 6, 8. Right and bottom are exclusive, hence
    // the - 1.
    if ((x + r.top) % 2 == 0) canvas.SetPixel(x, r.top, clWindowFrame);
    if ((x + r.bottom - 1) % 2 == 0) canvas.SetPixel(x, r.bottom - 1, clWindowFrame);
  }
  for (int y = r.top; y < r.bottom; ++y) {
    if ((r.left + y) % 2 == 0) canvas.SetPixel(r.left, y, clWindowFrame);
    if ((r.right - 1 + y) % 2 == 0) canvas.SetPixel(r.right - 1, y, clWindowFrame);
  }
}

}  // namespace

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
}

void TButton::setPressed(bool v) {
  if (v == pressed_) return;
  pressed_ = v;
  Invalidate();
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  mouseDown_ = true;
  setPressed(true);
}

void TButton::MouseMove(TShiftState shift, int x, int y) {
  TWinControl::MouseMove(shift, x, y);
  // Held down: pushed in while the mouse is over it, out when it strays.
  if (mouseDown_) setPressed(ClientRect().contains(x, y) || spaceDown_);
}

// A push button comes out before it reports the click, so a handler that
// takes its time shows it released.
void TButton::Click() {
  if (mouseDown_) {
    mouseDown_ = false;
    setPressed(spaceDown_);
  }
  TWinControl::Click();
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) {
    mouseDown_ = false;
    setPressed(spaceDown_);
  }
  TWinControl::MouseUp(button, shift, x, y);
}

void TButton::KeyDown(WORD& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  if (!Enabled()) return;
  if (key == VK_SPACE) {
    spaceDown_ = true;
    setPressed(true);
  } else if (key == VK_RETURN) {
    Click();
  }
}

void TButton::KeyUp(WORD& key, TShiftState shift) {
  TWinControl::KeyUp(key, shift);
  if (key != VK_SPACE || !spaceDown_) return;
  spaceDown_ = false;
  // With the left button still held, the look stays pushed in and releasing Space makes no click.
  setPressed(mouseDown_);
  // The click comes with the release, as with the mouse.
  if (!mouseDown_ && Enabled()) Click();
}

void TButton::FocusChanged(bool focused) {
  if (!focused) {
    // Losing the focus drops the hold without a click, because a later KeyUp finds spaceDown_
    // false and returns.
    spaceDown_ = false;
    setPressed(mouseDown_);
  }
  Invalidate();
}

void TButton::Paint(TCanvas& canvas) {
  TRect r = ClientRect();
  bool focused = Focused();
  if (focused) {
    canvas.Brush().SetColor(clWindowFrame);
    canvas.FrameRect(r);
    r = Inset(r, 1);
  }
  if (pressed_) {
    canvas.Brush().SetColor(clBtnShadow);
    canvas.FrameRect(r);
    r = Inset(r, 1);
  } else {
    // Each Frame3D call also shrinks r by its width, so an unfocused 75 by 25 button is left with
    // the face {2, 2, 73, 23}.
    Frame3D(canvas, r, clBtnHighlight, cl3DDkShadow, 1);
    Frame3D(canvas, r, cl3DLight, clBtnShadow, 1);
  }
  canvas.Brush().SetColor(Color());
  canvas.FillRect(r);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  TRect text = r;
  if (pressed_) text = TRect{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
  UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (Enabled())
    canvas.DrawText(Caption(), text, format);
  else
    DrawDisabledText(canvas, Caption(), text, format);
  if (focused) drawFocusRect(canvas, Inset(ClientRect(), 4));
}

}  // namespace lumbra
