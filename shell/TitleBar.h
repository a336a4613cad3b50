// TTitlebar: takes the caption bar off the form that owns it and puts it
// back, by editing the style bits of the form's window and changing the
// form's Height by one caption.
#pragma once

#include "platform/core/vcl/classes.h"

namespace lumbra {

class TTitlebar : public TComponent {
 public:
  explicit TTitlebar(TComponent* owner);

  bool Visible() const { return FVisible; }
  void SetVisible(bool value);

 protected:
  void HideTitle();
  void ShowTitle();
  void Loaded() override;

 private:
  bool FVisible = true;
};

}  // namespace lumbra
