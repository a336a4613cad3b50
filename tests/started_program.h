// The program's two windows as its start leaves them on the simulated
// machine: the main window shown, the splash and about window made and put
// away. For tests of what a user does with the running program.
#pragma once

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/core/vcl/forms.h"
#include "platform/sim/sim_machine.h"

namespace lumbra {

inline void StartMainWindow(sim::SimMachine& m) {
  Application()->Initialize();
  Application()->CreateForm(Form1);
  Application()->CreateForm(Form2);
  Form2->Hide();
  Form1->Show();
  m.Serve();
}

// The forms go with the machine's application object; their globals must
// not outlive it.
inline void ForgetForms() {
  Form1 = nullptr;
  Form2 = nullptr;
}

}  // namespace lumbra
