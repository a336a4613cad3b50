#include "shell/TopMost.h"

#include "platform/core/user/windows.h"
#include "platform/core/vcl/forms.h"

namespace lumbra {

namespace {

// Into or out of the band only: no move, no resize, no activation.
constexpr UINT kBandOnly = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;

}  // namespace

TTopMost::TTopMost(TComponent* owner) : TComponent(owner) { SetOnTop(true); }

TTopMost::~TTopMost() {
  // A form destroying its components has detached this one already, so
  // only the value changes then.
  SetOnTop(false);
}

void TTopMost::SetOnTop(bool value) {
  FOnTop = value;
  auto* form = dynamic_cast<TForm*>(Owner());
  if (!form) return;
  SetWindowPos(form->Handle(), value ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kBandOnly);
}

}  // namespace lumbra
