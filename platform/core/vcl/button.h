// The push button, pressed by the mouse or the space bar.
#pragma once

#include "platform/core/vcl/controls.h"

namespace lumbra {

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

  // What it is to an assistive technology (control_accessible.cpp).
  DWORD AccessibleRole() const override;

 private:
  void setPressed(bool v);
  bool pressed_ = false;
  bool mouseDown_ = false;
  bool spaceDown_ = false;
};

}  // namespace lumbra
