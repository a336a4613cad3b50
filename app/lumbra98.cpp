/*
 * Creates Form1 before Form2, whose create and show handlers reach through Form1 to its topit
 * component.
 */
#include "app/lumbra98.h"

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/core/vcl/forms.h"

namespace lumbra {

int LumbraMain() {
  TApplication* app = Application();
  app->Initialize();
  app->SetHelpFile("lumbra98.hlp");
  app->CreateForm(Form1);
  app->CreateForm(Form2);
  app->Run();
  return app->ExitCode();
}

}  // namespace lumbra
