#include "app/Unit2.h"

#include "app/Unit1.h"
#include "platform/core/gdi/resources.h"

namespace lumbra {

TForm2* Form2 = nullptr;
bool SavedOnTop = false;

namespace {

constexpr int kClientWidth = 313;
constexpr int kClientHeight = 110;
constexpr UINT kHideAfterMs = 3000;

// Texts of our own: the credit line, the line before the link, and the
// home page (a reserved example domain until the project has one).
constexpr const char* kCreditLine = "Free software for the Linux desktop";
constexpr const char* kLinkIntroduction = "Lumbra on the web:";
constexpr const char* kHomePage = "lumbra.example.org";

TLabel* textLine(TComponent* owner, TWinControl* parent, const char* name, int l, int t, int w, int h,
                 const char* caption, const char* font, int fontHeight, TColor color) {
  auto* lb = new TLabel(owner);
  lb->SetName(name);
  lb->SetParent(parent);
  lb->SetBounds(l, t, w, h);
  lb->SetCaption(caption);
  lb->Font().SetName(font);
  lb->Font().SetHeight(fontHeight);
  lb->Font().SetStyle(fsBold);
  lb->Font().SetColor(color);
  lb->SetTransparent(true);
  return lb;
}

}  // namespace

TForm2::TForm2(TComponent* owner) : TForm(owner, "TForm2") {
  SetName("Form2");
  BeginLoading();
  SetBorderStyle(TBorderStyle::bsNone);
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  SetPosition(TPosition::poScreenCenter);
  SetVisible(true);
  SetKeyPreview(true);
  SetCaption("A:LSKDHIA;sli");
  // The window text is a marker nobody sees: a reader names the dialog by
  // the title it shows (set when the title is made).
  SetAccessibleRole(ROLE_SYSTEM_DIALOG);
  LoadIconResource(Icon(), "lumbra");
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  CreateControls();

  // Counting starts while the window is made.
  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetInterval(kHideAfterMs);
  Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };

  // Made top-most, then stored normal.
  TopMost1 = new TTopMost(this);
  TopMost1->SetName("TopMost1");
  TopMost1->SetOnTop(false);
  EndLoading();
}

void TForm2::CreateControls() {
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(TAlign::alClient);
  Panel1->SetBevelInner(TBevelCut::bvLowered);
  Panel1->SetCaption(" ");
  Panel1->SetHint("Click to close");
  Panel1->SetShowHint(true);
  Panel1->SetParentShowHint(false);
  Panel1->OnClick = [this](TObject* sender) { Panel1Click(sender); };

  LabelEffect2 = new TLabelEffect(this);
  LabelEffect2->SetName("LabelEffect2");
  LabelEffect2->SetParent(Panel1);
  LabelEffect2->SetBounds(43, 0, 235, 31);
  LabelEffect2->SetCaption("LUMBRA '98 Deluxe");
  SetAccessibleName(LabelEffect2->Caption());
  // Sunken maroon with a red and a white layer, as the main window's title
  // band. The single writes pass through the custom style and scheme before
  // the preset is named, and the font comes last: a custom scheme written
  // after it would bring back the scheme's remembered grey.
  LabelEffect2->SetDirectionHighlight(TEffectDirection::edDownRight);
  LabelEffect2->SetDirectionShadow(TEffectDirection::edUpLeft);
  LabelEffect2->SetColourHighlight(clRed);
  LabelEffect2->SetColourShadow(clWhite);
  LabelEffect2->SetEffectStyle(TEffectStyle::esSunken);
  LabelEffect2->SetColourScheme(TColourScheme::csCustom);
  LabelEffect2->Font().SetName("Times New Roman");
  LabelEffect2->Font().SetHeight(-27);
  LabelEffect2->Font().SetStyle(fsItalic);
  LabelEffect2->Font().SetColor(clMaroon);
  LabelEffect2->SetAlignment(TAlignment::taCenter);
  LabelEffect2->SetAutoSize(true);
  LabelEffect2->SetTransparent(true);

  Bevel1 = new TBevel(this);
  Bevel1->SetName("Bevel1");
  Bevel1->SetParent(Panel1);
  Bevel1->SetBounds(84, 35, 145, 4);

  Label2 = textLine(this, Panel1, "Label2", 28, 48, 257, 13, kCreditLine, "MS Sans Serif", -11, clNavy);
  Label2->SetAutoSize(false);
  Label2->SetAlignment(TAlignment::taCenter);
  Label1 = textLine(this, Panel1, "Label1", 98, 67, 118, 15, kLinkIntroduction, "Times New Roman", -13, clMaroon);
  Label1->SetAutoSize(false);
  Label1->SetAlignment(TAlignment::taCenter);

  mdURLLabel1 = new TmdURLLabel(this);
  mdURLLabel1->SetName("mdURLLabel1");
  mdURLLabel1->SetParent(Panel1);
  mdURLLabel1->SetBounds(81, 85, 150, 13);
  mdURLLabel1->SetHint("Visit us online!");
  mdURLLabel1->SetTransparent(true);
  TFont link;
  link.SetName("MS Sans Serif");
  link.SetHeight(-11);
  link.SetStyle(fsBold | fsUnderline);
  link.SetColor(clBlue);
  mdURLLabel1->SetLinkFont(link);
  TFont passive;
  passive.SetName("MS Sans Serif");
  passive.SetHeight(-11);
  passive.SetColor(clWindowText);
  mdURLLabel1->SetPassiveFont(passive);
  mdURLLabel1->SetWebPage(kHomePage);
  mdURLLabel1->SetShowHTTP(false);
  mdURLLabel1->SetLabelType(TmdLabelType::Auto);
  mdURLLabel1->OnClick = [this](TObject* sender) { mdURLLabel1Click(sender); };
}

void TForm2::FormCreate(TObject* /*Sender*/) {
  SavedOnTop = Form1->topit->OnTop();
  Timer1->SetEnabled(true);
}

void TForm2::FormShow(TObject* /*Sender*/) {
  SavedOnTop = Form1->topit->OnTop();
  Form1->topit->SetOnTop(false);
  TopMost1->SetOnTop(true);
  FHoldsMainOnTop = true;
}

void TForm2::FormHide(TObject* /*Sender*/) {
  Form1->topit->SetOnTop(SavedOnTop);
  TopMost1->SetOnTop(false);
  FHoldsMainOnTop = false;
}

// The close action stays: the window hides, and its hide handling runs too.
void TForm2::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
  TopMost1->SetOnTop(false);
  Form1->topit->SetOnTop(SavedOnTop);
}

// A click on a label goes to that label, not here.
void TForm2::Panel1Click(TObject* /*Sender*/) {
  Form1->topit->SetOnTop(SavedOnTop);
  TopMost1->SetOnTop(false);
  Hide();
}

void TForm2::Timer1Timer(TObject* /*Sender*/) {
  Hide();
  Timer1->SetEnabled(false);
}

// Fired before the page is opened: the window goes 3 s after the click.
void TForm2::mdURLLabel1Click(TObject* /*Sender*/) { Timer1->SetEnabled(true); }

}  // namespace lumbra
