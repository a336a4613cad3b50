// TSystemHide: hides and shows the taskbar ("Shell_TrayWnd") and the
// desktop with its icons ("Progman"). A write acts only when the value
// changes, so showing again touches only what this component hid.
#pragma once

#include "platform/core/vcl/classes.h"

namespace lumbra {

class TSystemHide : public TComponent {
 public:
  explicit TSystemHide(TComponent* owner);
  // Gives back what it hid: however the program ends, the desktop is left
  // as it was found.
  ~TSystemHide() override;

  bool HideTaskBar() const { return FHideTaskBar; }
  void SetHideTaskBar(bool value);
  bool HideDeskTop() const { return FHideDeskTop; }
  void SetHideDeskTop(bool value);

 private:
  static void ShowClass(const char* className, bool hide);

  bool FHideTaskBar = false;
  bool FHideDeskTop = false;
};

}  // namespace lumbra
