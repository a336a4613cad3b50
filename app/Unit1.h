// The main window: four resource gauges, the traffic meter's place, the
// modem lamps, the text buttons and the information panel, with the
// program's non-visual components.
#pragma once

#include "controls/LblEffct.h"
#include "controls/SpotLabel.h"
#include "platform/core/vcl/extctrls.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/gauges.h"
#include "platform/core/vcl/hint95.h"
#include "platform/core/vcl/menus.h"
#include "platform/core/vcl/shide.h"
#include "platform/core/vcl/stdctrls.h"
#include "platform/core/vcl/timers.h"
#include "probes/intermet.h"
#include "probes/sysinf32.h"
#include "shell/NoTask.h"
#include "shell/OnlyOpenOnce.h"
#include "shell/PCSpk.h"
#include "shell/PosSaver.h"
#include "shell/TitleBar.h"
#include "shell/TopMost.h"
#include "shell/TrayIcon.h"
#include "shell/WinReboot.h"

namespace lumbra {

// The cursor number the "SIZER" cursor is registered under.
constexpr TCursor crSizer = 6;

class TForm1 : public TForm {
 public:
  // Writes the stored form (main_form_construction.cpp).
  explicit TForm1(TComponent* owner);

  // Visible controls, on `threed`.
  TPanel* threed;
  TLabelEffect* titlebar;  // the title band
  TBevel* Bevel1;
  TLabel *Label4, *Label5, *Label6, *Label1;
  TPanel *Panel8, *Panel9, *Panel10, *Panel1;
  TGauge *Gauge1, *Gauge2, *Gauge3, *Gauge4;
  TLabel* Label2;
  TInterMeter* im;
  TPanel* Panel11;
  TPanel *tx, *rx, *cd;
  TLabelEffect *t, *expand, *topper, *LabelEffect3, *LabelEffect1;  // text buttons
  TLabel* infotitle;
  TPanel *Panel12, *Panel13;
  TSpotLabel *SpotLabel3, *SpotLabel4, *SpotLabel2, *SpotLabel1, *SpotLabel5, *SpotLabel6;
  TLabel *Label9, *Label10, *Label11, *Label12, *Label13, *Label14;
  TLabel *Label3, *Label7, *Label8;
  TEdit *Edit1, *Edit2, *connected;
  TLabel* Label15;
  TEdit* Edit3;
  TLabel* Label16;
  TButton* Button1;

  // Non-visual components.
  TTimer* Timer1;
  TSysInfo32* info;
  TTopMost* topit;
  TPopupMenu* pop;
  TMenuItem *Windows1, *hider2, *hider, *N3, *RestartWindows1, *ExitWindows1, *Expand1, *Restore1, *Minimize1, *N1,
      *Help1, *N4, *Exit1;
  // "&Link": which network link the traffic meter watches; its items are
  // made afresh each time the menu opens.
  TMenuItem* Link1;
  TTitlebar* tbar;
  TPosSaver* pos;
  TWinReboot* boot;
  TSystemHide* desk;
  TTimer *Timer2, *Timer3;
  TNoTask* NoTask1;
  TTrayIcon* tic;
  TPCSpeaker* sk;
  TTimer* ccheck;
  TOnlyOpenOnce* one;
  THint95* Hint951;

  // Settings (main_form_settings.cpp): read and applied at start, written
  // back at close, with the title bar switch both use.
  void FormCreate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void tClick(TObject* Sender);

  // Always on top ("true"/"false" as read); set at start and at close.
  std::string OnTopSetting;

  // Commands (main_form_commands.cpp).
  void expandClick(TObject* Sender);
  void topperClick(TObject* Sender);
  void LabelEffect3Click(TObject* Sender);
  void LabelEffect1Click(TObject* Sender);
  void hider2Click(TObject* Sender);
  void hiderClick(TObject* Sender);
  void RestartWindows1Click(TObject* Sender);
  void ExitWindows1Click(TObject* Sender);
  void Minimize1Click(TObject* Sender);
  void Restore1Click(TObject* Sender);
  void Help1Click(TObject* Sender);
  void Panel1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

  // How far the last widening moved the window left, which "&Less Info"
  // moves it back; a window that starts wide was widened by the whole panel.
  int WideningShift;

  // The "&Link" submenu (main_form_link_menu.cpp).
  void popPopup(TObject* Sender);
  // A link chosen in "&Link": watched from the meter's next tick, and kept.
  void LinkClick(const std::string& link);

  // Sampling (main_form_sampling.cpp).
  void Timer1Timer(TObject* Sender);
  void Button1Click(TObject* Sender);

  // The modem presentation (main_form_modem_lamps.cpp).
  void imConnect();
  void imDisconnect();
  void imScan();
  void Edit1Change(TObject* Sender);
  void Edit2Change(TObject* Sender);
  void Timer2Timer(TObject* Sender);
  void Timer3Timer(TObject* Sender);
  void connectedChange(TObject* Sender);
  void ccheckTimer(TObject* Sender);

  // The counts seen at the last change of Edit1 and Edit2.
  std::int32_t LastSent = 0;
  std::int32_t LastReceived = 0;

 private:
  // Building the stored form, in its order (main_form_construction.cpp).
  void CreateMenu();
  void CreateControls();
  void CreateBackPanel();
  void CreateTitleBand();
  void CreateGauges();
  void CreateModemMeterAndLamps();
  void CreateTextButtons();
  void CreateInformationPanel();
  void CreateTrafficFields();
  void CreateIntervalRow();
  void CreateNonVisualComponents();
  void FillInformationPanel();

  // The settings steps of start-up and close.
  void ReadSettings();
  void LoadSoundPosition();
  void KeepTheSavedClient();
  void ApplySettings();
  void KeepWholeOnAScreen();
  void ReadLinkSetting();
  void WriteSettings();
  void SaveNarrowPosition();
  void ShowHiddenShellWindows();

  void FillLinkMenu();

  // The sampling tick's steps.
  void ShowFreeResources();
  void ShowMemoryInUse();
  void ApplyBands();
  void WriteTrayToolTip();
  // Sets the bar colour of a resource gauge's band and returns the band's
  // icon file; nullptr (colour unchanged) when nothing is free.
  static const char* ApplyBand(TGauge* gauge);
};

extern TForm1* Form1;
// Title bar shown, and information panel shown: "true"/"false" as read.
extern std::string TitleSetting;
extern std::string ExtendedSetting;

}  // namespace lumbra
