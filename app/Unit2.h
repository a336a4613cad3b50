// The splash and about window: the program's title, a credit line and a
// link to its home page, top-most while shown, with the main window's own
// top-most state set aside until it goes.
#pragma once

#include "controls/LblEffct.h"
#include "controls/mdURLLabel.h"
#include "platform/core/vcl/extctrls.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/stdctrls.h"
#include "platform/core/vcl/timers.h"
#include "shell/TopMost.h"

namespace lumbra {

class TForm2 : public TForm {
 public:
  explicit TForm2(TComponent* owner);

  TPanel* Panel1;
  TLabelEffect* LabelEffect2;
  TBevel* Bevel1;
  TLabel* Label2;
  TLabel* Label1;
  TmdURLLabel* mdURLLabel1;
  TTimer* Timer1;
  TTopMost* TopMost1;

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Panel1Click(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void mdURLLabel1Click(TObject* Sender);

  // From this window's showing to its hiding the main window's top-most
  // state is set aside, and SavedOnTop holds the user's choice.
  bool HoldsMainOnTop() const { return FHoldsMainOnTop; }

 private:
  void CreateControls();

  bool FHoldsMainOnTop = false;
};

extern TForm2* Form2;
// The main window's always-on-top state as it was when this window was
// created or last shown.
extern bool SavedOnTop;

}  // namespace lumbra
