// Panels and bevels, drawn in the Windows 95 3-D look.
#pragma once

#include "platform/core/vcl/controls.h"

namespace lumbra {

// A container that fills its whole area and shows its caption on the face. Frame setters go
// through framesChanged, since they move the area children are aligned in; the alignment affects
// the caption alone.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut b);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut b);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int w);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int w);

  // Inside the bevels and the border: aligned children never cover them.
  TRect AlignRect() const override;
  void Paint(TCanvas& canvas) override;
  bool Opaque() const override { return true; }  // frames, then the face filled

 private:
  void framesChanged();
  TAlignment alignment_ = TAlignment::taCenter;
  TBevelCut bevelInner_ = TBevelCut::bvNone;
  TBevelCut bevelOuter_ = TBevelCut::bvRaised;
  // Shared by both bevels and at least 1, so a bevel is removed with bvNone and not with a width
  // of 0.
  int bevelWidth_ = 1;
  // Thickness of the face-coloured band between the outer and inner bevels; never negative.
  int borderWidth_ = 0;
};

enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };

// A decoration with no children. Being transparent, it draws its edges and leaves the parent's
// background showing elsewhere.
class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* owner);

  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape s);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle s);

  void Paint(TCanvas& canvas) override;
  bool Transparent() const override { return true; }

 private:
  TBevelShape shape_ = TBevelShape::bsBox;
  TBevelStyle style_ = TBevelStyle::bsLowered;
};

}  // namespace lumbra
