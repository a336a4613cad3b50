#include "shell/NoTask.h"

#include "platform/core/user/windows.h"
#include "platform/core/vcl/forms.h"

namespace lumbra {

namespace {

constexpr const char* kFormNotOwner = "The owner of TNoTask Component is not a TForm";
constexpr const char* kDuplicate = "There is already a TNoTask component on this Form";

int countNoTasks(const TComponent& form) {
  int count = 0;
  for (int i = 0; i < form.ComponentCount(); ++i)
    if (dynamic_cast<TNoTask*>(form.Components(i))) ++count;
  return count;
}

TForm* ownerForm(TComponent* owner) {
  auto* form = dynamic_cast<TForm*>(owner);
  if (!form) throw EInvalidCast(SInvalidCast);
  return form;
}

}  // namespace

TNoTask::TNoTask(TComponent* owner) : TComponent(owner) {
  if (Designing()) {
    if (!dynamic_cast<TForm*>(owner)) throw TFormNotOwner(kFormNotOwner);
    if (countNoTasks(*owner) > 1) throw TDuplicateComponent(kDuplicate);
  }
  HookOwner();
}

TNoTask::~TNoTask() { UnhookOwner(); }

void TNoTask::Loaded() {
  TComponent::Loaded();
  if (!Designing()) ApplyHideForm();
}

void TNoTask::SetHideForm(bool value) {
  FHideForm = value;
  ApplyHideForm();
}

// The window is found by the application's title. The owner form may carry
// the same caption (the lookup ignores case): the button is the
// application window's all the same, so that is the one acted on.
void TNoTask::ApplyHideForm() {
  TApplication* app = Application();
  HWND window = FindWindowA(nullptr, app->Title().c_str());
  auto* form = dynamic_cast<TForm*>(Owner());
  if (window != 0 && form && form->HandleAllocated() && window == form->Handle()) window = app->Handle();
  ShowWindow(window, FHideForm ? SW_HIDE : SW_RESTORE);
}

void TNoTask::HookOwner() {
  if (!Owner()) return;
  TForm* form = ownerForm(Owner());
  FOldWndProc = GetWindowLongA(form->Handle(), GWL_WNDPROC);
  FNewWndProc = MakeWindowProc([this](HWND, UINT msg, WPARAM w, LPARAM l) { return OwnerWndProc(msg, w, l); });
  SetWindowLongA(form->Handle(), GWL_WNDPROC, FNewWndProc);
}

// A form destroying its components has detached this one and is about to
// lose its window: then only the own procedure goes.
void TNoTask::UnhookOwner() {
  if (auto* form = dynamic_cast<TForm*>(Owner()); form && FOldWndProc)
    SetWindowLongA(form->Handle(), GWL_WNDPROC, FOldWndProc);
  if (FNewWndProc) FreeWindowProc(FNewWndProc);
  FOldWndProc = 0;
  FNewWndProc = 0;
}

LRESULT TNoTask::OwnerWndProc(UINT msg, WPARAM w, LPARAM l) {
  auto* form = dynamic_cast<TForm*>(Owner());
  if (!form) return 0;
  // Before the form's own handling of its showing.
  if (msg == WM_SHOWWINDOW && w != 0) ApplyHideForm();
  return CallWindowProcA(FOldWndProc, form->Handle(), msg, w, l);
}

}  // namespace lumbra
