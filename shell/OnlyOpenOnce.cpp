#include "shell/OnlyOpenOnce.h"

#include <optional>

#include "platform/core/kernel/kernel_objects.h"
#include "platform/core/user/broadcast.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/halt.h"

namespace lumbra {

namespace {

// The marker: a small read-only mapping of the paging file. Only whether it
// existed counts; its bytes are never used.
constexpr DWORD kMarkerSize = 32;
constexpr DWORD kWakeFlags = BSF_IGNORECURRENTTASK | BSF_POSTMESSAGE;

// Kept once for the program.
std::optional<std::string> InstanceName;
UINT WakeMessage = 0;
HANDLE InstanceMarker = 0;
WNDPROC OldAppWndProc = 0;
WNDPROC AppWndProcEntry = 0;
// The window the procedure was replaced on: it is given back there, also
// while the application object itself is going down with its forms.
HWND HookedAppWindow = 0;
bool AppVisible = false;

LRESULT AppWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WakeMessage) return CallWindowProcA(OldAppWndProc, h, msg, w, l);
  TApplication* app = Application();
  if (IsIconic(app->Handle())) app->Restore();
  if (AppVisible && app->MainForm()) SetForegroundWindow(app->MainForm()->Handle());
  return 0;
}

void WakeFirstInstance() {
  Application()->SetShowMainForm(false);
  DWORD recipients = BSM_APPLICATIONS;
  BroadcastSystemMessage(kWakeFlags, &recipients, WakeMessage, 0, 0);
}

// A marker that can't be made at all counts as none: this copy runs.
bool AlreadyRunning() {
  TApplication* app = Application();
  InstanceMarker = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, kMarkerSize,
                                      InstanceName->c_str());
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    app->SetShowMainForm(false);
    WakeFirstInstance();
    return true;
  }
  if (AppVisible) {
    ShowWindow(app->Handle(), SW_SHOWNORMAL);
    app->SetShowMainForm(true);
  }
  AppWndProcEntry = MakeWindowProc(AppWndProc);
  HookedAppWindow = app->Handle();
  OldAppWndProc = SetWindowLongA(HookedAppWindow, GWL_WNDPROC, AppWndProcEntry);
  return false;
}

}  // namespace

TOnlyOpenOnce::TOnlyOpenOnce(TComponent* owner) : TComponent(owner) {}

TOnlyOpenOnce::~TOnlyOpenOnce() {
  if (Designing()) return;
  InstanceName.reset();
  if (OldAppWndProc) {
    SetWindowLongA(HookedAppWindow, GWL_WNDPROC, OldAppWndProc);
    OldAppWndProc = 0;
    HookedAppWindow = 0;
  }
  if (AppWndProcEntry) {
    FreeWindowProc(AppWndProcEntry);
    AppWndProcEntry = 0;
  }
  if (InstanceMarker) {
    CloseHandle(InstanceMarker);
    InstanceMarker = 0;
  }
}

void TOnlyOpenOnce::Loaded() {
  TComponent::Loaded();
  if (FUniqueString.empty()) FUniqueString = Application()->Title();
  if (Designing()) return;
  Application()->SetShowMainForm(false);
  InstanceName = FUniqueString;
  WakeMessage = RegisterWindowMessageA(*InstanceName);
  AppVisible = FIsAppVisible;
  // Nothing of the start-up after this runs in a later copy.
  if (AlreadyRunning()) Halt(0);
}

}  // namespace lumbra
