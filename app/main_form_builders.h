// Small builders of the main window's controls and menu items, each setting
// the properties it is given in the stored order.
#pragma once

#include <string>

#include "controls/LblEffct.h"
#include "platform/core/vcl/extctrls.h"
#include "platform/core/vcl/menus.h"
#include "platform/core/vcl/stdctrls.h"

namespace lumbra {

TPanel* panel(TComponent* owner, TWinControl* parent, const char* name, int l, int t, int w, int h);

TLabel* label(TComponent* owner, TWinControl* parent, const char* name, int l, int t, const std::string& caption);

// A text button: an effect label acting as a button, its settings in the
// stored order (place, hint, the effect's own, then the label's).
TLabelEffect* textButton(TComponent* owner, TWinControl* parent, const char* name, int l, int t, int w, int h,
                         const std::string& caption, const std::string& hint, int fontHeight, TColor color,
                         bool autoSize = false);

TEdit* edit(TComponent* owner, TWinControl* parent, const char* name, int l, int t, int w, int h,
            const std::string& text);

TMenuItem* item(TComponent* owner, TMenuItem* parent, const char* name, const std::string& caption);

}  // namespace lumbra
