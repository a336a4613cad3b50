// TNoTask: keeps the application's button off the taskbar. It hides (or
// shows again) the application's own window, which carries the button,
// and applies its setting again every time the form that owns it is shown.
#pragma once

#include "platform/core/vcl/classes.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/core/wintypes.h"

namespace lumbra {

class TFormNotOwner : public Exception {
 public:
  using Exception::Exception;
};
class TDuplicateComponent : public Exception {
 public:
  using Exception::Exception;
};

class TNoTask : public TComponent {
 public:
  explicit TNoTask(TComponent* owner);
  ~TNoTask() override;
  void Loaded() override;

  bool HideForm() const { return FHideForm; }
  void SetHideForm(bool value);

 private:
  void ApplyHideForm();
  void HookOwner();
  void UnhookOwner();
  LRESULT OwnerWndProc(UINT msg, WPARAM w, LPARAM l);

  bool FHideForm = true;
  WNDPROC FOldWndProc = 0;
  WNDPROC FNewWndProc = 0;
};

}  // namespace lumbra
