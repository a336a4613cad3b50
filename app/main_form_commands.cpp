// The main window's commands: the text buttons, the popup menu's items and
// the mouse and key actions on the window.
#include <algorithm>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/main_form_sizes.h"
#include "app/settings_key.h"
#include "platform/core/user/exit_windows.h"
#include "platform/core/user/monitors.h"
#include "platform/core/user/winhelp.h"

namespace lumbra {

namespace {

// The ExitWindowsEx flags of the two system commands.
constexpr LONG kRestartFlags = EWX_REBOOT | EWX_FORCE;
constexpr LONG kShutDownFlags = EWX_SHUTDOWN | EWX_FORCE;

constexpr const char* kHelpFile = "lumbra98.hlp";

// How far the window may move left for the information panel: all of it,
// unless its screen's work area ends sooner (not at all when it is already
// past that edge). Without monitor information, all of it.
int roomOnTheLeft(HWND window, int left) {
  MONITORINFO info;
  if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return kInfoPanelWidth;
  return std::clamp(left - static_cast<int>(info.rcWork.left), 0, kInfoPanelWidth);
}

}  // namespace

// The window grows and shrinks on its left side, its right edge staying,
// as far as its screen's work area has room on the left; shrinking moves it
// back by what growing moved it.
void TForm1::expandClick(TObject* /*Sender*/) {
  if (expand->Caption() == "&More Info") {
    expand->SetCaption("&Less Info");
    WideningShift = roomOnTheLeft(Handle(), Left());
    Form1->SetClientWidth(ClientWidth() + kInfoPanelWidth);
    Form1->SetLeft(Left() - WideningShift);
    ExtendedSetting = kTrue;
  } else {
    expand->SetCaption("&More Info");
    Form1->SetClientWidth(ClientWidth() - kInfoPanelWidth);
    Form1->SetLeft(Left() + WideningShift);
    ExtendedSetting = kFalse;
  }
}

// Each hint names what a click on the caption it comes with does.
void TForm1::topperClick(TObject* /*Sender*/) {
  if (topper->Caption() == "&Offtop") {
    topper->SetCaption("&Ontop");
    topper->SetHint("Make application always on top");
    topit->SetOnTop(false);
  } else {
    topper->SetCaption("&Offtop");
    topper->SetHint("Make application normal");
    topit->SetOnTop(true);
  }
}

// "&About": shown until it is clicked; its hide timer is not started.
void TForm1::LabelEffect3Click(TObject* /*Sender*/) { Form2->Show(); }

void TForm1::LabelEffect1Click(TObject* /*Sender*/) { Close(); }

// Hiding the taskbar brings a minimized program back on screen.
void TForm1::hider2Click(TObject* /*Sender*/) {
  desk->SetHideTaskBar(!desk->HideTaskBar());
  hider2->SetChecked(desk->HideTaskBar());
  if (hider2->Checked()) Application()->Restore();
}

void TForm1::hiderClick(TObject* /*Sender*/) {
  desk->SetHideDeskTop(!desk->HideDeskTop());
  hider->SetChecked(desk->HideDeskTop());
}

// Neither asks, saves the settings or gives back what was hidden first.
void TForm1::RestartWindows1Click(TObject* /*Sender*/) { boot->ExitWin(kRestartFlags); }
void TForm1::ExitWindows1Click(TObject* /*Sender*/) { boot->ExitWin(kShutDownFlags); }

// No taskbar button is left: the tray icon brings the program back.
void TForm1::Minimize1Click(TObject* /*Sender*/) {
  Application()->Minimize();
  NoTask1->SetHideForm(true);
}

void TForm1::Restore1Click(TObject* /*Sender*/) { Application()->Restore(); }

void TForm1::Help1Click(TObject* /*Sender*/) {
  Application()->SetHelpFile(kHelpFile);
  Application()->HelpCommand(HELP_CONTENTS, 0);
}

// Dragging by the title band with the left button alone: each move shifts
// the window by the pointer's offset from the control's corner.
void TForm1::Panel1MouseMove(TObject* /*Sender*/, TShiftState Shift, int X, int Y) {
  if (Shift != ssLeft) return;
  Form1->SetLeft(Form1->Left() + X);
  Form1->SetTop(Form1->Top() + Y);
}

// Alt+F4 shows the about window for a moment; the key goes on, and the
// system's own handling closes the window.
void TForm1::FormKeyDown(TObject* /*Sender*/, WORD& Key, TShiftState Shift) {
  if (Shift == ssAlt && Key == VK_F4) {
    Form2->Show();
    Form2->Timer1->SetEnabled(true);
  }
}

}  // namespace lumbra
