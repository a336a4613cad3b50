// Labels, edit boxes and push buttons, drawn in the Windows 95 look.
#pragma once

#include <algorithm>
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

class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* owner);

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  // bsSingle or bsNone.
  void SetBorderStyle(TBorderStyle s);
  // Off: a flat one-pixel frame; on: the two-pixel sunken edge.
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool v);
  // On: the whole text is selected when the box takes the focus.
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool v) { autoSelect_ = v; }
  // Most characters the user may type; 0: no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n) { maxLength_ = std::max(0, n); }

  int SelStart() const;
  int SelLength() const;
  void SetSelStart(int pos);
  void SetSelLength(int n);
  std::string SelText() const;
  void SelectAll();
  // Where the caret is (character index).
  int CaretPos() const { return caret_; }

  // After every change of the text, typed or set.
  TNotifyEvent OnChange;

  void Paint(TCanvas& canvas) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void FocusChanged(bool focused) override;

 protected:
  void CaptionChanged() override;
  virtual void Change();

 private:
  TRect textArea() const;
  int textWidth(const std::string& s) const;
  int positionAt(int x) const;
  void moveCaret(int pos, bool extend);
  void replaceSelection(const std::string& with);
  void scrollToCaret();

  bool readOnly_ = false;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
  bool ctl3D_ = true;
  bool autoSelect_ = true;
  int maxLength_ = 0;
  int caret_ = 0;
  int anchor_ = 0;
  int scroll_ = 0;  // pixels of text scrolled out on the left
  bool typing_ = false;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);

  // Drawn pushed in (mouse held inside, or Space held).
  bool Pressed() const { return pressed_; }

  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void Click() override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyUp(WORD& key, TShiftState shift) override;
  void FocusChanged(bool focused) override;

 private:
  void setPressed(bool v);
  bool pressed_ = false;
  bool mouseDown_ = false;
  bool spaceDown_ = false;
};

// Draws text the way a disabled control shows it: embossed in the 3-D
// highlight and shadow colours.
void DrawDisabledText(TCanvas& canvas, const std::string& text, TRect r, UINT format);

}  // namespace lumbra
