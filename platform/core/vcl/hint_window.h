// The window a hint is shown in.
#pragma once

#include <string>

#include "platform/core/vcl/form.h"

namespace lumbra {

// A top-level popup that shows a hint text.
class THintWindow : public TCustomForm {
 public:
  explicit THintWindow(TComponent* owner);
  // Where the hint for `text` goes when the cursor is at `cursor`.
  virtual TRect CalcHintRect(int maxWidth, const std::string& text);
  virtual void ActivateHint(const TRect& rect, const std::string& text);
  void ReleaseHandle();

 protected:
  void Paint(TCanvas& canvas) override;
  HostWindowKind HostKind() const override { return HostWindowKind::Popup; }
};

}  // namespace lumbra
