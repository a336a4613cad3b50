#include "app/Unit1.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/Unit2.h"
#include "platform/core/gdi/resources.h"
#include "platform/core/kernel/dialup_link.h"
#include "platform/core/kernel/registry.h"
#include "platform/core/user/exit_windows.h"
#include "platform/core/user/monitors.h"
#include "platform/core/user/winhelp.h"
#include "platform/core/vcl/sysutils.h"
#include "probes/resources.h"

namespace lumbra {

TForm1* Form1 = nullptr;
std::string TitleSetting;
std::string ExtendedSetting;

namespace {

constexpr TFontStyles kItalic = fsItalic;

// The stored client area shows everything; start-up narrows it to the part
// left of the information panel.
constexpr int kWideClientWidth = 389;
constexpr int kNarrowClientWidth = 146;
constexpr int kClientHeight = 252;

constexpr UINT kSamplingIntervalMs = 100;

// "&More Info" adds the information panel on the window's left side.
constexpr int kInfoPanelWidth = kWideClientWidth - kNarrowClientWidth;

// The ExitWindowsEx flags of the two system commands.
constexpr LONG kRestartFlags = EWX_REBOOT | EWX_FORCE;
constexpr LONG kShutDownFlags = EWX_SHUTDOWN | EWX_FORCE;

constexpr const char* kHelpFile = "lumbra98.hlp";

// Names the program's copies: the single-instance marker and its wake-up.
constexpr const char* kInstanceName = "Lumbra.SystemHealthMonitor.Instance";

// The settings in the current user's registry branch, and the texts they
// hold; only exactly "true" counts as true.
constexpr const char* kSettingsKey = "\\Software\\lumbra";
constexpr const char* kTitleValue = "title";
constexpr const char* kOnTopValue = "ontop";
constexpr const char* kExtendedValue = "extended";
constexpr const char* kUpdateValue = "update";
// Which link the traffic meter watches; written only when one is chosen.
constexpr const char* kLinkValue = "link";
constexpr const char* kTrue = "true";
constexpr const char* kFalse = "false";

const char* BoolText(bool value) { return value ? kTrue : kFalse; }

// The value's text when present, else the default.
std::string ReadSetting(TRegistry& reg, const char* name, const std::string& missing) {
  return reg.ValueExists(name) ? reg.ReadString(name) : missing;
}
constexpr UINT kLampOnMs = 100;
constexpr UINT kConnectionCheckDelayMs = 500;

// The information panel's rows, stacked from the top.
constexpr int kInfoRowHeight = 14;

// Percentages run to 100; a resource gauge shows the used part.
constexpr int kFullPercent = 100;
// Installed memory is shown in units of 1024 x 1000 bytes.
constexpr std::uint64_t kBytesPerShownMegabyte = 1024000u;

// Growth of a byte count beyond this lights its lamp.
constexpr std::uint32_t kLampThresholdBytes = 200u;

// The falling two-tone alarm of a lost connection.
struct Tone {
  WORD hz;
  LONG ms;
};
constexpr Tone kAlarm[] = {{400, 100}, {300, 50}};

// A resource gauge's band by its used percentage; the System gauge's band
// also names the tray picture.
struct Band {
  int usedBelow;
  TColor color;
  const char* iconFile;
};
constexpr Band kBands[] = {{33, clLime, "3.ico"}, {66, clYellow, "2.ico"}, {kFullPercent, clRed, "1.ico"}};

// How far the window may move left for the information panel: all of it,
// unless its screen's work area ends sooner (not at all when it is already
// past that edge). Without monitor information, all of it.
int RoomOnTheLeft(HWND window, int left) {
  MONITORINFO info;
  if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return kInfoPanelWidth;
  return std::clamp(left - static_cast<int>(info.rcWork.left), 0, kInfoPanelWidth);
}

TPanel* panel(TComponent* owner, TWinControl* parent, const char* name, int l, int t, int w, int h) {
  auto* p = new TPanel(owner);
  p->SetName(name);
  p->SetParent(parent);
  p->SetBounds(l, t, w, h);
  return p;
}

TLabel* label(TComponent* owner, TWinControl* parent, const char* name, int l, int t, const std::string& caption) {
  auto* lb = new TLabel(owner);
  lb->SetName(name);
  lb->SetParent(parent);
  lb->SetLeft(l);
  lb->SetTop(t);
  lb->SetCaption(caption);
  return lb;
}

// A text button: an effect label acting as a button, its settings in the
// stored order (place, hint, the effect's own, then the label's).
TLabelEffect* textButton(TComponent* owner, TWinControl* parent, const char* name, int l, int t, int w, int h,
                         const std::string& caption, const std::string& hint, int fontHeight, TColor color,
                         bool autoSize = false) {
  auto* lb = new TLabelEffect(owner);
  lb->SetName(name);
  lb->SetParent(parent);
  lb->SetBounds(l, t, w, h);
  lb->SetHint(hint);
  lb->SetAsButton(true);
  lb->SetAutoSize(autoSize);
  lb->SetCaption(caption);
  lb->Font().SetHeight(fontHeight);
  lb->Font().SetColor(color);
  lb->SetTransparent(true);
  return lb;
}

TEdit* edit(TComponent* owner, TWinControl* parent, const char* name, int l, int t, int w, int h,
            const std::string& text) {
  auto* e = new TEdit(owner);
  e->SetName(name);
  e->SetParent(parent);
  e->SetBounds(l, t, w, h);
  e->SetCtl3D(false);
  e->SetText(text);
  return e;
}

// The "&Link" submenu: the dial-up program, the default route, then the
// machine's interfaces.
constexpr const char* kDialupLinkCaption = "Dial-up (pppd)";
constexpr const char* kAutoLinkCaption = "Automatic";

// An interface name as a menu caption: an ampersand stands for itself.
std::string LinkCaption(const std::string& name) {
  std::string caption;
  for (char c : name) {
    if (c == '&') caption += '&';
    caption += c;
  }
  return caption;
}

TMenuItem* item(TComponent* owner, TMenuItem* parent, const char* name, const std::string& caption) {
  auto* m = new TMenuItem(owner);
  m->SetName(name);
  m->SetCaption(caption);
  parent->Add(m);
  return m;
}

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner, "TForm1"), WideningShift(kInfoPanelWidth) {
  SetName("Form1");
  // The stored form, written in its stored order, then Loaded for all.
  BeginLoading();
  SetBorderStyle(TBorderStyle::bsSingle);
  SetCaption("Lumbra");
  SetClientHeight(kClientHeight);
  SetClientWidth(kWideClientWidth);
  LoadIconResource(Icon(), "lumbra");
  SetKeyPreview(true);
  SetPosition(TPosition::poDefaultPosOnly);
  SetShowHint(true);
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
  OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) { Panel1MouseMove(sender, shift, x, y); };
  CreateMenu();
  SetPopupMenu(pop);
  CreateControls();
  CreateNonVisualComponents();
  EndLoading();
}

void TForm1::CreateMenu() {
  pop = new TPopupMenu(this);
  pop->SetName("pop");
  TMenuItem* root = pop->Items();
  Windows1 = item(this, root, "Windows1", "Windows");
  hider2 = item(this, Windows1, "hider2", "Hide &Taskbar");
  hider = item(this, Windows1, "hider", "Hide &Desktop Icons");
  N3 = item(this, Windows1, "N3", "-");
  RestartWindows1 = item(this, Windows1, "RestartWindows1", "&Reboot Windows");
  ExitWindows1 = item(this, Windows1, "ExitWindows1", "&Exit Windows");
  Link1 = item(this, root, "Link1", "&Link");
  Expand1 = item(this, root, "Expand1", "&Expand");
  Restore1 = item(this, root, "Restore1", "&Restore");
  Minimize1 = item(this, root, "Minimize1", "&Minimize");
  N1 = item(this, root, "N1", "-");
  Help1 = item(this, root, "Help1", "&Help");
  N4 = item(this, root, "N4", "-");
  Exit1 = item(this, root, "Exit1", "E&xit");
  hider2->OnClick = [this](TObject* sender) { hider2Click(sender); };
  hider->OnClick = [this](TObject* sender) { hiderClick(sender); };
  RestartWindows1->OnClick = [this](TObject* sender) { RestartWindows1Click(sender); };
  ExitWindows1->OnClick = [this](TObject* sender) { ExitWindows1Click(sender); };
  Expand1->OnClick = [this](TObject* sender) { expandClick(sender); };
  Restore1->OnClick = [this](TObject* sender) { Restore1Click(sender); };
  Minimize1->OnClick = [this](TObject* sender) { Minimize1Click(sender); };
  Help1->OnClick = [this](TObject* sender) { Help1Click(sender); };
  Exit1->OnClick = [this](TObject* sender) { LabelEffect1Click(sender); };
  pop->OnPopup = [this](TObject* sender) { popPopup(sender); };
}

// In the stored order: components are created, and later told Loaded, in
// this order.
void TForm1::CreateControls() {
  CreateBackPanel();
  CreateTitleBand();
  CreateGauges();
  CreateModemMeterAndLamps();
  CreateTextButtons();
  CreateInformationPanel();
  CreateTrafficFields();
  CreateIntervalRow();
}

void TForm1::CreateBackPanel() {
  threed = new TPanel(this);
  threed->SetName("threed");
  threed->SetParent(this);
  threed->SetAlign(TAlign::alClient);
  threed->SetCaption(" ");
  threed->SetHint("Right-click for commands");
  threed->SetPopupMenu(pop);
}

void TForm1::CreateTitleBand() {
  // Sunken maroon on the panel: a red layer below right, a white one above
  // left. The stored order matters: the single writes pass through the
  // custom style and scheme before the preset is named.
  titlebar = new TLabelEffect(this);
  titlebar->SetName("titlebar");
  titlebar->SetParent(threed);
  titlebar->SetBounds(1, 1, 387, 27);
  titlebar->SetHint("Lumbra - system resources, memory and modem at a glance");
  titlebar->SetDirectionHighlight(TEffectDirection::edDownRight);
  titlebar->SetDirectionShadow(TEffectDirection::edUpLeft);
  titlebar->SetColourHighlight(clRed);
  titlebar->SetColourShadow(clWhite);
  titlebar->SetEffectStyle(TEffectStyle::esSunken);
  titlebar->SetColourScheme(TColourScheme::csCustom);
  titlebar->SetAlign(TAlign::alTop);
  titlebar->SetAlignment(TAlignment::taCenter);
  // The stored band (27 pixels, the line height of the Windows face) binds
  // the layout below it; the metric-compatible face measures a pixel less
  // here, so the band keeps its stored size instead of following the text.
  titlebar->SetAutoSize(false);
  titlebar->SetCaption("LUMBRA'98 Deluxe");
  titlebar->Font().SetColor(clMaroon);
  titlebar->Font().SetHeight(-24);
  titlebar->Font().SetName("Times New Roman");
  titlebar->Font().SetStyle(kItalic);
  titlebar->SetTransparent(true);
  titlebar->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
    Panel1MouseMove(sender, shift, x, y);
  };

  Bevel1 = new TBevel(this);
  Bevel1->SetName("Bevel1");
  Bevel1->SetParent(threed);
  Bevel1->SetBounds(1, 28, 387, 4);
  Bevel1->SetAlign(TAlign::alTop);
}

// GDI, USER, SYS and MEM: a label, then a sunken panel holding the gauge.
void TForm1::CreateGauges() {
  struct Row {
    TLabel** label;
    const char* labelName;
    int lx, ly;
    const char* caption;
    TPanel** panel;
    const char* panelName;
    int py;
    TGauge** gauge;
    const char* gaugeName;
    TColor fore;
  };
  const Row rows[] = {
      {&Label4, "Label4", 10, 48, "GDI", &Panel8, "Panel8", 41, &Gauge1, "Gauge1", clBlack},
      {&Label5, "Label5", 3, 76, "USER", &Panel9, "Panel9", 68, &Gauge2, "Gauge2", clBlack},
      {&Label6, "Label6", 8, 102, "SYS", &Panel10, "Panel10", 95, &Gauge3, "Gauge3", clBlack},
      {&Label1, "Label1", 9, 129, "MEM", &Panel1, "Panel1", 123, &Gauge4, "Gauge4", clBlue},
  };
  for (const Row& r : rows) {
    *r.label = label(this, threed, r.labelName, r.lx, r.ly, r.caption);
    (*r.label)->Font().SetStyle(kItalic);
    (*r.label)->SetTransparent(true);
    *r.panel = panel(this, threed, r.panelName, 46, r.py, 90, 26);
    (*r.panel)->SetBevelInner(TBevelCut::bvLowered);
    (*r.panel)->SetBevelOuter(TBevelCut::bvLowered);
    auto* g = new TGauge(this);
    g->SetName(r.gaugeName);
    g->SetParent(*r.panel);
    g->SetBounds(2, 2, 86, 22);
    g->SetAlign(TAlign::alClient);
    g->SetBackColor(clBlack);
    g->SetForeColor(r.fore);
    g->SetProgress(0);
    *r.gauge = g;
  }
}

// The traffic meter with its label, and the TX, RX and CD lamps below it.
void TForm1::CreateModemMeterAndLamps() {
  Label2 = label(this, threed, "Label2", 4, 156, "RX/TX");
  Label2->Font().SetStyle(kItalic);

  im = new TInterMeter(this);
  im->SetName("im");
  im->SetParent(threed);
  im->SetBounds(46, 150, 91, 26);
  im->SetHint("Modem Transmit / Receive status");
  im->SetDisplayColor(clBlack);
  im->SetInColor(clRed);
  im->SetOutColor(clLime);
  im->SetUseSentToDetermineStable(true);
  im->SetActive(false);
  im->SetDesignActive(true);
  im->OnConnect = [this] { imConnect(); };
  im->OnDisconnect = [this] { imDisconnect(); };
  im->OnScan = [this] { imScan(); };

  Panel11 = panel(this, threed, "Panel11", 11, 186, 125, 18);
  Panel11->SetBevelOuter(TBevelCut::bvLowered);
  Panel11->SetCaption(" ");
  struct Lamp {
    TPanel** lamp;
    const char* name;
    int l, w;
    const char* caption;
  };
  const Lamp lamps[] = {{&tx, "tx", 1, 40, "TX"}, {&rx, "rx", 41, 40, "RX"}, {&cd, "cd", 81, 42, "CD"}};
  for (const Lamp& lp : lamps) {
    *lp.lamp = panel(this, Panel11, lp.name, lp.l, 1, lp.w, 16);
    (*lp.lamp)->SetAlign(TAlign::alLeft);
    (*lp.lamp)->SetBevelInner(TBevelCut::bvLowered);
    (*lp.lamp)->SetCaption(lp.caption);
  }
  cd->SetColor(clRed);
}

void TForm1::CreateTextButtons() {
  t = textButton(this, threed, "t", 7, 207, 58, 20, "&Title Off", "Turn Titlebar on/off", -15, clBlue);
  t->OnClick = [this](TObject* sender) { tClick(sender); };
  expand = textButton(this, threed, "expand", 78, 206, 64, 20, "&More Info", "View system Info", -15, clTeal);
  expand->OnClick = [this](TObject* sender) { expandClick(sender); };
  topper = textButton(this, threed, "topper", 11, 229, 44, 17, "&Offtop", "Make application normal", -15, clMaroon);
  topper->OnClick = [this](TObject* sender) { topperClick(sender); };
  LabelEffect3 = textButton(this, threed, "LabelEffect3", 62, 227, 39, 19, "&About", "Learn about this program!", -16,
                            clPurple, true);
  LabelEffect3->OnClick = [this](TObject* sender) { LabelEffect3Click(sender); };
  LabelEffect1 = textButton(this, threed, "LabelEffect1", 115, 228, 27, 21, "&Exit", "Exit Program", -16, clRed);
  LabelEffect1->OnClick = [this](TObject* sender) { LabelEffect1Click(sender); };
}

// The title and the two columns of the information panel, with the six
// rows of user and hardware facts: captions in Panel12, values in Panel13.
void TForm1::CreateInformationPanel() {
  infotitle = label(this, threed, "infotitle", 198, 36, "User && Hardware Information");

  Panel12 = panel(this, threed, "Panel12", 148, 53, 74, 190);
  Panel12->SetBevelOuter(TBevelCut::bvNone);
  Panel13 = panel(this, threed, "Panel13", 222, 53, 163, 190);
  Panel13->SetBevelOuter(TBevelCut::bvNone);
  Panel13->SetCaption(" ");

  struct Info {
    TSpotLabel** left;
    const char* leftName;
    const char* caption;
    TLabel** right;
    const char* rightName;
    const char* hint;
  };
  const Info infos[] = {
      {&SpotLabel3, "SpotLabel3", "User Name: ", &Label9, "Label9", "User Name"},
      {&SpotLabel4, "SpotLabel4", "Organization: ", &Label10, "Label10", "User Company"},
      {&SpotLabel2, "SpotLabel2", "Processor: ", &Label11, "Label11", "Processor installed"},
      {&SpotLabel1, "SpotLabel1", "Memory: ", &Label12, "Label12", "Memory Installed"},
      {&SpotLabel5, "SpotLabel5", "Platform: ", &Label13, "Label13", "Windows Information"},
      {&SpotLabel6, "SpotLabel6", "Product ID: ", &Label14, "Label14", "Windows95 Product ID"},
  };
  int row = 0;
  for (const Info& in : infos) {
    auto* l = new TSpotLabel(this);
    l->SetName(in.leftName);
    l->SetParent(Panel12);
    l->SetAutoSize(false);
    l->SetBounds(0, row * kInfoRowHeight, 74, kInfoRowHeight);
    l->SetAlign(TAlign::alTop);
    l->SetAlignment(TAlignment::taRightJustify);
    l->SetCaption(in.caption);
    l->Font().SetColor(clNavy);
    l->SetTransparent(true);
    l->SetHint(in.hint);
    l->SetNormalColor(clNavy);
    l->SetSpotColor(clNavy);
    *in.left = l;
    auto* r = new TLabel(this);
    r->SetName(in.rightName);
    r->SetParent(Panel13);
    r->SetAutoSize(false);
    r->SetBounds(0, row * kInfoRowHeight, 163, kInfoRowHeight);
    r->SetAlign(TAlign::alTop);
    r->Font().SetColor(clMaroon);
    r->SetTransparent(true);
    r->SetHint(in.hint);
    *in.right = r;
    ++row;
  }
}

// Bytes sent, bytes received and the modem state: captions stacked from
// the bottom of Panel12 ("Modem State: " lowest), read-only boxes beside
// them in Panel13.
void TForm1::CreateTrafficFields() {
  struct Bottom {
    TLabel** label;
    const char* name;
    int top;
    const char* caption;
    const char* hint;
  };
  const Bottom bottoms[] = {{&Label3, "Label3", 151, "Bytes Sent: ", "Bytes sent"},
                            {&Label7, "Label7", 164, "Bytes Rec'd: ", "Bytes Received"},
                            {&Label8, "Label8", 177, "Modem State: ", "Modem Status"}};
  for (const Bottom& b : bottoms) {
    auto* l = label(this, Panel12, b.name, 0, b.top, b.caption);
    l->SetAlign(TAlign::alBottom);
    l->SetAlignment(TAlignment::taRightJustify);
    l->Font().SetColor(clNavy);
    l->SetTransparent(true);
    l->SetHint(b.hint);
    *b.label = l;
  }

  struct Box {
    TEdit** box;
    const char* name;
    int top;
    const char* text;
    const char* hint;
  };
  const Box boxes[] = {{&Edit1, "Edit1", 148, "0", "Bytes sent"},
                       {&Edit2, "Edit2", 162, "0", "Bytes Received"},
                       {&connected, "connected", 175, "Not Connected", "Modem Status"}};
  for (const Box& b : boxes) {
    TEdit* e = edit(this, Panel13, b.name, 4, b.top, 100, 14, b.text);
    e->SetReadOnly(true);
    e->SetBorderStyle(TBorderStyle::bsNone);
    e->SetColor(clBtnFace);
    e->Font().SetColor(clTeal);
    e->SetAutoSelect(false);
    e->SetHint(b.hint);
    *b.box = e;
  }
  Edit1->OnChange = [this](TObject* sender) { Edit1Change(sender); };
  Edit1->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
  Edit2->OnChange = [this](TObject* sender) { Edit2Change(sender); };
  connected->OnChange = [this](TObject* sender) { connectedChange(sender); };
}

// "Update Every: [100] Milli Second(s) [Set]": the sampling interval.
void TForm1::CreateIntervalRow() {
  const char* intervalHint = "Set the resources update time";
  Label15 = label(this, Panel12, "Label15", 3, 99, "Update Every:");
  Label15->SetAlignment(TAlignment::taRightJustify);
  Label15->SetHint(intervalHint);
  Edit3 = edit(this, Panel13, "Edit3", 2, 96, 39, 19, std::to_string(kSamplingIntervalMs));
  Edit3->SetHint(intervalHint);
  Label16 = label(this, Panel13, "Label16", 45, 98, "Milli Second(s)");
  Label16->SetAlignment(TAlignment::taRightJustify);
  Label16->SetHint(intervalHint);
  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(Panel13);
  Button1->SetBounds(117, 94, 46, 23);
  Button1->SetCaption("&Set");
  Button1->SetHint(intervalHint);
  Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
}

void TForm1::CreateNonVisualComponents() {
  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetInterval(kSamplingIntervalMs);
  Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };

  info = new TSysInfo32(this);
  info->SetName("info");

  // Made top-most, then stored normal.
  topit = new TTopMost(this);
  topit->SetName("topit");
  topit->SetOnTop(false);

  tbar = new TTitlebar(this);
  tbar->SetName("tbar");
  tbar->SetVisible(true);

  pos = new TPosSaver(this);
  pos->SetName("pos");
  pos->SetIniName("lumbra.ini");

  boot = new TWinReboot(this);
  boot->SetName("boot");

  desk = new TSystemHide(this);
  desk->SetName("desk");

  Timer2 = new TTimer(this);
  Timer2->SetName("Timer2");
  Timer2->SetEnabled(false);
  Timer2->SetInterval(kLampOnMs);
  Timer3 = new TTimer(this);
  Timer3->SetName("Timer3");
  Timer3->SetEnabled(false);
  Timer3->SetInterval(kLampOnMs);
  Timer2->OnTimer = [this](TObject* sender) { Timer2Timer(sender); };
  Timer3->OnTimer = [this](TObject* sender) { Timer3Timer(sender); };

  NoTask1 = new TNoTask(this);
  NoTask1->SetName("NoTask1");

  tic = new TTrayIcon(this);
  tic->SetName("tic");
  tic->SetActive(true);
  tic->SetShowDesigning(false);
  // The stored picture is read into the icon in place, not written through
  // SetIcon: the refresh the add posted carries it, with no modify now.
  LoadIconResource(*tic->Icon(), "tray");
  tic->SetPopupMenu(pop);
  tic->OnClick = [this](TObject* sender) { Restore1Click(sender); };

  sk = new TPCSpeaker(this);
  sk->SetName("sk");

  ccheck = new TTimer(this);
  ccheck->SetName("ccheck");
  ccheck->SetEnabled(false);
  ccheck->SetInterval(kConnectionCheckDelayMs);
  ccheck->OnTimer = [this](TObject* sender) { ccheckTimer(sender); };

  // A later copy ends here, while the form is read.
  one = new TOnlyOpenOnce(this);
  one->SetName("one");
  one->SetUniqueString(kInstanceName);
  one->SetIsAppVisible(true);

  Hint951 = new THint95(this);
  Hint951->SetName("Hint951");
}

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
  Timer1->SetInterval(static_cast<UINT>(StrToInt(Edit3->Text())));
  pos->LoadPosition();
  ApplySettings();
  ReadLinkSetting();
}

// A value of another type ends the reading with "Invalid data type".
void TForm1::ReadSettings() {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  reg.OpenKey(kSettingsKey, true);
  TitleSetting = ReadSetting(reg, kTitleValue, kTrue);
  OnTopSetting = ReadSetting(reg, kOnTopValue, kTrue);
  ExtendedSetting = ReadSetting(reg, kExtendedValue, kFalse);
  Edit3->SetText(ReadSetting(reg, kUpdateValue, std::to_string(kSamplingIntervalMs)));
}

// No value: the dial-up program, and nothing is written. A value of another
// type is reported as the others are.
void TForm1::ReadLinkSetting() {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  reg.OpenKey(kSettingsKey, true);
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

// The window grows and shrinks on its left side, its right edge staying,
// as far as its screen's work area has room on the left; shrinking moves it
// back by what growing moved it.
void TForm1::expandClick(TObject* /*Sender*/) {
  if (expand->Caption() == "&More Info") {
    expand->SetCaption("&Less Info");
    WideningShift = RoomOnTheLeft(Handle(), Left());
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

// The caption names what the next click does.
void TForm1::tClick(TObject* /*Sender*/) {
  t->SetCaption(tbar->Visible() ? "&Title On" : "&Title Off");
  tbar->SetVisible(!tbar->Visible());
}

// A failed write ends the handler with its error: the close is abandoned
// and the window stays as it is.
void TForm1::FormCloseQuery(TObject* /*Sender*/, bool& /*CanClose*/) {
  TitleSetting = BoolText(tbar->Visible());
  // The user's choice: the about window, while up, holds it aside.
  OnTopSetting = BoolText(Form2 && Form2->HoldsMainOnTop() ? SavedOnTop : topit->OnTop());
  WriteSettings();
  SaveNarrowPosition();
  ShowHiddenShellWindows();
}

void TForm1::WriteSettings() {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  reg.OpenKey(kSettingsKey, true);
  reg.WriteString(kTitleValue, TitleSetting);
  reg.WriteString(kOnTopValue, OnTopSetting);
  reg.WriteString(kExtendedValue, ExtendedSetting);
  reg.WriteString(kUpdateValue, Edit3->Text());
}

// The saved place and size are always the narrow window's with its title
// bar, at its present left and top.
void TForm1::SaveNarrowPosition() {
  if (TitleSetting == kTrue) {
    Form1->SetClientWidth(kNarrowClientWidth);
  } else {
    tClick(this);
    Form1->SetClientWidth(kNarrowClientWidth);
    Form1->SetClientHeight(kClientHeight);
  }
  pos->SavePosition();
}

// Only what this program hid comes back.
void TForm1::ShowHiddenShellWindows() {
  desk->SetHideDeskTop(false);
  desk->SetHideTaskBar(false);
}

// Interfaces come and go, so the submenu is made when the menu opens.
void TForm1::popPopup(TObject* /*Sender*/) { FillLinkMenu(); }

void TForm1::FillLinkMenu() {
  while (Link1->Count() > 0) delete Link1->Items(0);
  const std::string current = SelectedDialupLink();
  auto add = [this, &current](const std::string& caption, const std::string& link) {
    TMenuItem* m = item(this, Link1, "", caption);
    m->SetChecked(link == current);
    m->OnClick = [this, link](TObject*) { LinkClick(link); };
  };
  add(kDialupLinkCaption, kDialupLinkProgram);
  add(kAutoLinkCaption, kDialupLinkAuto);
  std::vector<std::string> names = EnumNetworkLinks();
  // A chosen interface that isn't there now is still shown as the choice.
  const bool named = current != kDialupLinkProgram && current != kDialupLinkAuto;
  if (named && std::find(names.begin(), names.end(), current) == names.end()) names.push_back(current);
  if (!names.empty()) item(this, Link1, "", "-");
  for (const std::string& name : names) add(LinkCaption(name), name);
}

void TForm1::LinkClick(const std::string& link) {
  SelectDialupLink(link);
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  reg.OpenKey(kSettingsKey, true);
  reg.WriteString(kLinkValue, link);
}

// Made once: the texts are not refreshed later.
void TForm1::FillInformationPanel() {
  Label9->SetCaption(" " + info->RegisteredOwner());
  Label10->SetCaption(" " + info->RegisteredOrganization());
  Label11->SetCaption(" " + info->ProcessorType() + " " + info->ProcessorLevel());
  // Rounded down.
  Label12->SetCaption(" " + std::to_string(info->MemoryTotalPhys() / kBytesPerShownMegabyte) + " Megabytes");
  Label13->SetCaption(" " + info->OSPlatform() + " v" + info->OSVersion() + " build-" + info->OSBuild());
  Label14->SetCaption(" " + info->ProductID());
}

const char* TForm1::ApplyBand(TGauge* gauge) {
  std::int64_t used = gauge->Progress();
  for (const Band& band : kBands) {
    if (used < band.usedBelow) {
      gauge->SetForeColor(band.color);
      return band.iconFile;
    }
  }
  return nullptr;  // nothing free: the colour stays, no picture is loaded
}

void TForm1::Timer1Timer(TObject* /*Sender*/) {
  // Starts the meter on the first tick; later writes change nothing.
  im->SetActive(true);
  // Fresh memory figures for the memory gauge.
  info->Refresh();
  ShowFreeResources();
  ShowMemoryInUse();
  ApplyBands();
  WriteTrayToolTip();
}

// The bars show the used percentage, the hints the free one. The probe is
// asked again for the hint, so bar and hint may come from two readings.
void TForm1::ShowFreeResources() {
  struct Resource {
    TGauge* gauge;
    WORD kind;
    const char* hint;
  };
  const Resource resources[] = {{Gauge1, GFSR_GDIRESOURCES, "GDI Resources Free "},
                                {Gauge2, GFSR_USERRESOURCES, "User Resources Free "},
                                {Gauge3, GFSR_SYSTEMRESOURCES, "System Resources Free "}};
  for (const Resource& r : resources) {
    r.gauge->SetProgress(kFullPercent - static_cast<int>(GetFreeResources(r.kind)));
    r.gauge->SetHint(r.hint + std::to_string(GetFreeResources(r.kind)) + " %");
  }
}

void TForm1::ShowMemoryInUse() {
  Gauge4->SetMaxValue(static_cast<std::int64_t>(info->MemoryTotalPhys()));
  Gauge4->SetProgress(Gauge4->MaxValue() - static_cast<std::int64_t>(info->MemoryAvailPhys()));
  Gauge4->SetHint("Physical Memory Free " + std::to_string(info->MemoryAvailPhys()) + " bytes");
}

// The System gauge's band picks the tray picture, which reaches the tray
// with the tooltip write that follows.
void TForm1::ApplyBands() {
  ApplyBand(Gauge1);
  ApplyBand(Gauge2);
  if (const char* iconFile = ApplyBand(Gauge3)) tic->Icon()->LoadFromFile(iconFile);
}

void TForm1::WriteTrayToolTip() {
  tic->SetToolTip("User: " + std::to_string(Gauge2->Progress()) + "%" + " GDI: " + std::to_string(Gauge1->Progress()) +
                  "%" + " Bytes Sent: " + Edit1->Text() + " Bytes Received: " + Edit2->Text());
}

void TForm1::Button1Click(TObject* /*Sender*/) {
  // Negative numbers are the unsigned interval with the same bits; 0 stops.
  Timer1->SetInterval(static_cast<UINT>(StrToInt(Edit3->Text())));
}

void TForm1::imConnect() {
  LastSent = 0;
  cd->SetColor(clYellow);
  cd->SetHint("Connected");
  connected->SetText("Connected");
}

void TForm1::imDisconnect() {
  cd->SetColor(clRed);
  cd->SetHint("Not Connected");
  connected->SetText("Not Connected");
}

void TForm1::imScan() {
  Edit1->SetText(std::to_string(im->Sent()));
  Edit2->SetText(std::to_string(im->Received()));
}

void TForm1::Edit1Change(TObject* /*Sender*/) {
  std::int32_t n = StrToInt(Edit1->Text());
  // Grown by more than the threshold since the last change (wrapping as the
  // 32-bit counts do).
  if (static_cast<std::int32_t>(static_cast<std::uint32_t>(LastSent) + kLampThresholdBytes) < n) {
    Timer3->SetEnabled(true);
    tx->SetColor(clLime);
  }
  LastSent = n;
  tx->SetHint(Edit1->Text() + " bytes sent");
}

void TForm1::Edit2Change(TObject* /*Sender*/) {
  std::int32_t n = StrToInt(Edit2->Text());
  if (static_cast<std::int32_t>(static_cast<std::uint32_t>(LastReceived) + kLampThresholdBytes) < n) {
    Timer2->SetEnabled(true);
    rx->SetColor(clRed);
  }
  LastReceived = n;
  rx->SetHint(Edit2->Text() + " bytes received");
}

void TForm1::Timer3Timer(TObject* /*Sender*/) {
  tx->SetColor(clBtnFace);
  Timer3->SetEnabled(false);
}

void TForm1::Timer2Timer(TObject* /*Sender*/) {
  rx->SetColor(clBtnFace);
  Timer2->SetEnabled(false);
}

void TForm1::connectedChange(TObject* /*Sender*/) { ccheck->SetEnabled(!ccheck->Enabled()); }

void TForm1::ccheckTimer(TObject* /*Sender*/) {
  // Half a second after the state text changed: the falling two-tone alarm
  // when it is not "Connected".
  if (connected->Text() != "Connected")
    for (const Tone& tone : kAlarm) sk->Play(tone.hz, tone.ms);
  ccheck->SetEnabled(!ccheck->Enabled());
}

}  // namespace lumbra
