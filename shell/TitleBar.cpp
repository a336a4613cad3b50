#include "shell/TitleBar.h"

#include "platform/core/user/windows.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/core/vcl/forms.h"

namespace lumbra {

namespace {

// The owner as a form: none without an owner, an error for any other class.
TForm* ownerForm(TComponent* owner) {
  if (!owner) return nullptr;
  auto* form = dynamic_cast<TForm*>(owner);
  if (!form) throw EInvalidCast(SInvalidCast);
  return form;
}

bool hasCaption(LONG style) { return (static_cast<DWORD>(style) & WS_CAPTION) == WS_CAPTION; }

}  // namespace

TTitlebar::TTitlebar(TComponent* owner) : TComponent(owner) { FVisible = true; }

void TTitlebar::SetVisible(bool value) {
  if (!Designing()) {
    if (value)
      ShowTitle();
    else
      HideTitle();
  }
  FVisible = value;
}

void TTitlebar::Loaded() { TComponent::Loaded(); }

void TTitlebar::HideTitle() {
  TForm* form = ownerForm(Owner());
  if (!form) return;
  TBorderStyle border = form->BorderStyle();
  if (border == TBorderStyle::bsNone || border == TBorderStyle::bsToolWindow || border == TBorderStyle::bsSizeToolWin)
    return;
  HWND handle = form->Handle();
  LONG style = GetWindowLongA(handle, GWL_STYLE);
  if (!hasCaption(style)) return;

  if (border == TBorderStyle::bsSingle || border == TBorderStyle::bsSizeable)
    SetWindowLongA(handle, GWL_STYLE, static_cast<LONG>((static_cast<DWORD>(style) & ~WS_CAPTION) | WS_BORDER));
  else if (border == TBorderStyle::bsDialog)
    SetWindowLongA(handle, GWL_STYLE,
                   static_cast<LONG>((static_cast<DWORD>(style) & ~WS_CAPTION) | DS_MODALFRAME | WS_DLGFRAME));

  // Two writes when the bar was already off: the resize is what makes the
  // window system lay out the new frame, and the height ends where it began.
  if (!FVisible) form->SetHeight(form->Height() + GetSystemMetrics(SM_CYCAPTION));
  form->SetHeight(form->Height() - GetSystemMetrics(SM_CYCAPTION));
  form->Refresh();
}

void TTitlebar::ShowTitle() {
  if (FVisible) return;
  TForm* form = ownerForm(Owner());
  if (!form) return;
  TBorderStyle border = form->BorderStyle();
  if (border == TBorderStyle::bsNone) return;
  HWND handle = form->Handle();
  LONG style = GetWindowLongA(handle, GWL_STYLE);
  if (hasCaption(style)) return;

  if (border == TBorderStyle::bsSingle || border == TBorderStyle::bsSizeable)
    SetWindowLongA(handle, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(style) | WS_CAPTION | WS_BORDER));
  else if (border == TBorderStyle::bsDialog)
    SetWindowLongA(handle, GWL_STYLE,
                   static_cast<LONG>(static_cast<DWORD>(style) | WS_CAPTION | DS_MODALFRAME | WS_DLGFRAME));
  else
    // A tool window whose caption went elsewhere gets no caption back here,
    // so growing the form would only grow its client area.
    return;

  form->SetHeight(form->Height() + GetSystemMetrics(SM_CYCAPTION));
  form->Refresh();
}

}  // namespace lumbra
