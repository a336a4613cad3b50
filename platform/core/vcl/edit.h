// The single-line edit box: text, caret and selection, typed and clicked.
#pragma once

#include <algorithm>
#include <string>

#include "platform/core/vcl/controls.h"

namespace lumbra {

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

  // What it is to an assistive technology (control_accessible.cpp).
  // Named after what it holds (its hint); its text is its value.
  DWORD AccessibleRole() const override;
  std::string AccessibleName() const override;
  std::string AccessibleValue() const override;
  bool SetAccessibleValue(const std::string& value) override;
  DWORD AccessibleState() const override;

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

}  // namespace lumbra
