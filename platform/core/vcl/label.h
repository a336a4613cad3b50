// The label: a caption drawn on its parent, sized to its text when asked.
#pragma once

#include <string>

#include "platform/core/vcl/controls.h"

namespace lumbra {

enum class TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  // On: the label's size follows its text.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool v);
  bool Transparent() const override { return transparent_; }
  void SetTransparent(bool v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout l);

  void Paint(TCanvas& canvas) override;

  // What it is to an assistive technology (control_accessible.cpp).
  DWORD AccessibleRole() const override;
  std::string AccessibleName() const override;

 protected:
  void CaptionChanged() override;
  void FontChanged() override;
  // The DrawText format of the caption.
  UINT TextFormat() const;
  void AdjustBounds();

 private:
  TAlignment alignment_ = TAlignment::taLeftJustify;
  bool autoSize_ = true;
  bool showAccelChar_ = true;
  bool transparent_ = false;
  bool wordWrap_ = false;
  TTextLayout layout_ = TTextLayout::tlTop;
};

}  // namespace lumbra
