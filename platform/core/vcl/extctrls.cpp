/*
 * Draws panels and bevels as nested one-colour edges, light on one side and dark on the other. A
 * panel's setters store a clamped value and leave at once if nothing changed; otherwise they ask
 * for a repaint and, where a frame's thickness is involved, realign the children. AlignRect and
 * Paint each add up the same frames, so a change to one must be made in the other.
 */
#include "platform/core/vcl/extctrls.h"

#include <algorithm>

namespace lumbra {

namespace {

// The colours of a bevel's top-left and bottom-right sides.
void bevelColors(TBevelCut cut, TColor face, TColor& topLeft, TColor& bottomRight) {
  switch (cut) {
    case TBevelCut::bvLowered:
      topLeft = clBtnShadow;
      bottomRight = clBtnHighlight;
      break;
    case TBevelCut::bvRaised:
      topLeft = clBtnHighlight;
      bottomRight = clBtnShadow;
      break;
    // Both bvNone and bvSpace end here. bvSpace is still counted and painted as a frame, but in
    // the face colour, which makes it an invisible gap.
    default: topLeft = bottomRight = face; break;
  }
}

}  // namespace

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 185, 41); }

// The frames decide where children may lie, so they are realigned as well as the panel repainted.
void TPanel::framesChanged() {
  Invalidate();
  Realign();
}

void TPanel::SetAlignment(TAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  Invalidate();
}

void TPanel::SetBevelInner(TBevelCut b) {
  if (b == bevelInner_) return;
  bevelInner_ = b;
  framesChanged();
}

void TPanel::SetBevelOuter(TBevelCut b) {
  if (b == bevelOuter_) return;
  bevelOuter_ = b;
  framesChanged();
}

void TPanel::SetBevelWidth(int w) {
  // Clamped before the comparison, so asking for 0 when the width is already 1 changes nothing.
  w = std::max(1, w);
  if (w == bevelWidth_) return;
  bevelWidth_ = w;
  framesChanged();
}

void TPanel::SetBorderWidth(int w) {
  w = std::max(0, w);
  if (w == borderWidth_) return;
  borderWidth_ = w;
  framesChanged();
}

// A 185 by 41 panel with an outer bevel of 1 and a border of 2 is inset by 3, which leaves 3, 3 to
// 182, 38.
TRect TPanel::AlignRect() const {
  TRect r = ClientRect();
  int inset = borderWidth_;
  if (bevelOuter_ != TBevelCut::bvNone) inset += bevelWidth_;
  if (bevelInner_ != TBevelCut::bvNone) inset += bevelWidth_;
  r.left += inset;
  r.top += inset;
  // Keeps a panel smaller than its frames from yielding an inverted rectangle: at width 4 and
  // inset 3, the right side is 3 and not 1.
  r.right = std::max(r.left, r.right - inset);
  r.bottom = std::max(r.top, r.bottom - inset);
  return r;
}

// Works from the outside in: each Frame3D call shrinks r, so the next frame, the fill and the
// caption land inside the previous one.
void TPanel::Paint(TCanvas& canvas) {
  TRect r = ClientRect();
  TColor topLeft, bottomRight;
  if (bevelOuter_ != TBevelCut::bvNone) {
    bevelColors(bevelOuter_, Color(), topLeft, bottomRight);
    Frame3D(canvas, r, topLeft, bottomRight, bevelWidth_);
  }
  // The border is painted too, in the face colour, since Opaque promises that no pixel is left
  // out.
  Frame3D(canvas, r, Color(), Color(), borderWidth_);
  if (bevelInner_ != TBevelCut::bvNone) {
    bevelColors(bevelInner_, Color(), topLeft, bottomRight);
    Frame3D(canvas, r, topLeft, bottomRight, bevelWidth_);
  }
  canvas.Brush().SetColor(Color());
  canvas.FillRect(r);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.DrawText(Caption(), r, DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | AlignmentFormat(alignment_));
}

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape s) {
  if (s == shape_) return;
  shape_ = s;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle s) {
  if (s == style_) return;
  style_ = s;
  Invalidate();
}

void TBevel::Paint(TCanvas& canvas) {
  // Lowered: the shadow falls on the top-left; raised: on the bottom-right.
  TColor first = style_ == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
  TColor second = style_ == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
  int w = Width(), h = Height();
  // End points are given as w or h, one past the last pixel of the control.
  auto line = [&](TColor c, int x0, int y0, int x1, int y1) {
    canvas.Pen().SetColor(c);
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
  };
  switch (shape_) {
    case TBevelShape::bsBox: {
      TRect r = ClientRect();
      Frame3D(canvas, r, first, second, 1);
      break;
    }
    case TBevelShape::bsFrame: {
      // An etched groove (or ridge): two offset frames.
      TRect outer{0, 0, w - 1, h - 1};
      // At 50 by 50 the first frame spans pixels 0 to 48 and the second 1 to 49. The one-pixel
      // offset makes the groove, and the second colour wins where they cross.
      Frame3D(canvas, outer, first, first, 1);
      TRect inner{1, 1, w, h};
      Frame3D(canvas, inner, second, second, 1);
      break;
    }
    case TBevelShape::bsTopLine:
      line(first, 0, 0, w, 0);
      line(second, 0, 1, w, 1);
      break;
    case TBevelShape::bsBottomLine:
      // The pair sits on the last two rows, 48 and 49 for a height of 50.
      line(first, 0, h - 2, w, h - 2);
      line(second, 0, h - 1, w, h - 1);
      break;
    case TBevelShape::bsLeftLine:
      line(first, 0, 0, 0, h);
      line(second, 1, 0, 1, h);
      break;
    case TBevelShape::bsRightLine:
      line(first, w - 2, 0, w - 2, h);
      line(second, w - 1, 0, w - 1, h);
      break;
    case TBevelShape::bsSpacer: break;
  }
}

}  // namespace lumbra
