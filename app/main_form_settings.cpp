// The main window's settings: read and applied at start, written back at
// close, with the title bar switch both use.
#include <string>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/main_form_sizes.h"
#include "app/sampling_interval.h"
#include "app/settings_key.h"
#include "platform/core/kernel/dialup_link.h"
#include "platform/core/user/monitors.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/inifiles.h"
#include "platform/core/vcl/registry.h"

namespace lumbra {

std::string TitleSetting;
std::string ExtendedSetting;

namespace {

// Beside the saved place: what the frame added to the client's width and
// height when it was written.
constexpr const char* kFrameSection = "WindowFrame";
constexpr const char* kFrameWidthKey = "Width";
constexpr const char* kFrameHeightKey = "Height";
constexpr int kNoFrame = -1;

const char* boolText(bool value) { return value ? kTrue : kFalse; }

// The value's text when present, else the default.
std::string readSetting(TRegistry& reg, const char* name, const std::string& missing) {
  return reg.ValueExists(name) ? reg.ReadString(name) : missing;
}

}  // namespace

void TForm1::FormCreate(TObject* /*Sender*/) {
  // The title band shows the "SIZER" cursor, registered as crSizer.
  Screen()->SetCursors(crSizer, LoadCursorA(HInstance(), "SIZER"));
  titlebar->SetCursor(crSizer);
  // Start-up is narrow: the information panel stays out of sight.
  Form1->SetClientWidth(kNarrowClientWidth);
  Form1->SetClientHeight(kClientHeight);
  // The default place when no position is saved.
  Form1->SetTop(0);
  Form1->SetLeft(0);
  FillInformationPanel();
  ReadSettings();
  // An interval that isn't a number ends start-up here, with the report.
  Timer1->SetInterval(SamplingInterval(Edit3->Text()));
  LoadSoundPosition();
  ApplySettings();
  KeepWholeOnAScreen();
  ReadLinkSetting();
}

// A saved size below the narrow window's with its title bar (a damaged or
// hand-edited file) would leave a window no one can reach: the designed
// size stays, the saved place is taken.
void TForm1::LoadSoundPosition() {
  const int designedWidth = Form1->Width();
  const int designedHeight = Form1->Height();
  pos->LoadPosition();
  KeepTheSavedClient();
  if (Form1->Width() >= designedWidth && Form1->Height() >= designedHeight) return;
  Form1->SetWidth(designedWidth);
  Form1->SetHeight(designedHeight);
}

// The saved size is the frame's outer size under the window manager that
// wrote it; with the frame it had beside it, the same client comes back
// under any other (xfwm4's frame is not KWin's). A file without it keeps
// the outer size.
void TForm1::KeepTheSavedClient() {
  const TIniFile ini(pos->PositionFilePath());
  const int frameWidth = ini.ReadInteger(kFrameSection, kFrameWidthKey, kNoFrame);
  const int frameHeight = ini.ReadInteger(kFrameSection, kFrameHeightKey, kNoFrame);
  if (frameWidth >= 0 && frameWidth < Form1->Width()) Form1->SetClientWidth(Form1->Width() - frameWidth);
  if (frameHeight >= 0 && frameHeight < Form1->Height()) Form1->SetClientHeight(Form1->Height() - frameHeight);
}

// Once the width is known (wide when "extended"), a window that is not
// wholly on the screens' work areas, as when the monitor it was closed on
// is gone, comes onto the nearest one whole.
void TForm1::KeepWholeOnAScreen() {
  RECT window;
  if (!GetWindowRect(Handle(), &window)) return;
  const RECT whole = WholeOnWorkArea(window);
  if (whole == window) return;
  Form1->SetLeft(whole.left);
  Form1->SetTop(whole.top);
}

// A value of another type ends the reading with "Invalid data type".
void TForm1::ReadSettings() {
  TRegistry reg;
  OpenSettingsKey(reg);
  TitleSetting = readSetting(reg, kTitleValue, kTrue);
  OnTopSetting = readSetting(reg, kOnTopValue, kTrue);
  ExtendedSetting = readSetting(reg, kExtendedValue, kFalse);
  Edit3->SetText(readSetting(reg, kUpdateValue, std::to_string(kSamplingIntervalMs)));
}

// No value: the dial-up program, and nothing is written. A value of another
// type is reported as the others are.
void TForm1::ReadLinkSetting() {
  TRegistry reg;
  OpenSettingsKey(reg);
  if (reg.ValueExists(kLinkValue)) SelectDialupLink(reg.ReadString(kLinkValue));
}

// The title bar, the top-most state and the width, as the settings say.
void TForm1::ApplySettings() {
  if (TitleSetting != kTrue) tClick(this);
  if (OnTopSetting == kTrue) {
    topit->SetOnTop(true);
    topper->SetCaption("&Offtop");
    topper->SetHint("Make Normal");
  } else {
    topit->SetOnTop(false);
    topper->SetCaption("&Ontop");
    topper->SetHint("Make always on top");
  }
  if (ExtendedSetting == kTrue) {
    expand->SetCaption("&Less Info");
    Form1->SetClientWidth(kWideClientWidth);
  } else {
    expand->SetCaption("&More Info");
    Form1->SetClientWidth(kNarrowClientWidth);
  }
}

// The caption names what the next click does.
void TForm1::tClick(TObject* /*Sender*/) {
  t->SetCaption(tbar->Visible() ? "&Title On" : "&Title Off");
  tbar->SetVisible(!tbar->Visible());
}

// A failed write ends the handler with its error: the close is abandoned
// and the window stays as it is.
void TForm1::FormCloseQuery(TObject* /*Sender*/, bool& /*CanClose*/) {
  TitleSetting = boolText(tbar->Visible());
  // The user's choice: the about window, while up, holds it aside.
  OnTopSetting = boolText(Form2 && Form2->HoldsMainOnTop() ? SavedOnTop : topit->OnTop());
  WriteSettings();
  SaveNarrowPosition();
  ShowHiddenShellWindows();
}

void TForm1::WriteSettings() {
  TRegistry reg;
  OpenSettingsKey(reg);
  reg.WriteString(kTitleValue, TitleSetting);
  reg.WriteString(kOnTopValue, OnTopSetting);
  reg.WriteString(kExtendedValue, ExtendedSetting);
  reg.WriteString(kUpdateValue, Edit3->Text());
}

// The saved place and size are always the narrow window's with its title
// bar, at its present left and top, and the frame it has beside them.
void TForm1::SaveNarrowPosition() {
  if (TitleSetting == kTrue) {
    Form1->SetClientWidth(kNarrowClientWidth);
  } else {
    tClick(this);
    Form1->SetClientWidth(kNarrowClientWidth);
    Form1->SetClientHeight(kClientHeight);
  }
  pos->SavePosition();
  const TIniFile ini(pos->PositionFilePath());
  ini.WriteInteger(kFrameSection, kFrameWidthKey, Form1->Width() - Form1->ClientWidth());
  ini.WriteInteger(kFrameSection, kFrameHeightKey, Form1->Height() - Form1->ClientHeight());
}

// Only what this program hid comes back.
void TForm1::ShowHiddenShellWindows() {
  desk->SetHideDeskTop(false);
  desk->SetHideTaskBar(false);
}

}  // namespace lumbra
