// The main window's construction: the stored form written in its stored
// order, and the information panel's texts, made once at start.
#include <cstdint>
#include <string>

#include "app/Unit1.h"
#include "app/main_form_builders.h"
#include "app/main_form_sizes.h"
#include "app/sampling_interval.h"
#include "platform/core/gdi/resources.h"

namespace lumbra {

TForm1* Form1 = nullptr;

namespace {

constexpr TFontStyles kItalic = fsItalic;

// Names the program's copies: the single-instance marker and its wake-up.
constexpr const char* kInstanceName = "Lumbra.SystemHealthMonitor.Instance";

constexpr UINT kLampOnMs = 100;
constexpr UINT kConnectionCheckDelayMs = 500;

// The information panel's rows, stacked from the top.
constexpr int kInfoRowHeight = 14;

// Installed memory is shown in units of 1024 x 1000 bytes.
constexpr std::uint64_t kBytesPerShownMegabyte = 1024000u;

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
    // What the bar shows, as a screen reader names it.
    const char* shows;
  };
  const Row rows[] = {
      {&Label4, "Label4", 10, 48, "GDI", &Panel8, "Panel8", 41, &Gauge1, "Gauge1", clBlack, "GDI"},
      {&Label5, "Label5", 3, 76, "USER", &Panel9, "Panel9", 68, &Gauge2, "Gauge2", clBlack, "User"},
      {&Label6, "Label6", 8, 102, "SYS", &Panel10, "Panel10", 95, &Gauge3, "Gauge3", clBlack, "System"},
      {&Label1, "Label1", 9, 129, "MEM", &Panel1, "Panel1", 123, &Gauge4, "Gauge4", clBlue, "Memory"},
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
    g->SetAccessibleName(r.shows);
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
    // The colour it shows while lit (the modem presentation sets it).
    TColor lit;
  };
  const Lamp lamps[] = {
      {&tx, "tx", 1, 40, "TX", clLime}, {&rx, "rx", 41, 40, "RX", clRed}, {&cd, "cd", 81, 42, "CD", clYellow}};
  for (const Lamp& lp : lamps) {
    *lp.lamp = panel(this, Panel11, lp.name, lp.l, 1, lp.w, 16);
    (*lp.lamp)->SetAlign(TAlign::alLeft);
    (*lp.lamp)->SetBevelInner(TBevelCut::bvLowered);
    (*lp.lamp)->SetCaption(lp.caption);
    (*lp.lamp)->SetAccessibleRole(ROLE_SYSTEM_INDICATOR);
    (*lp.lamp)->SetAccessibleLitColor(lp.lit);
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

}  // namespace lumbra
