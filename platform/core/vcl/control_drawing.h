// How the standard controls draw, in the Windows 95 look.
#pragma once

#include <string>

#include "platform/core/vcl/controls.h"

namespace lumbra {

// `r` moved in by `d` on every side.
TRect Inset(TRect r, int d);

// Draws text the way a disabled control shows it: embossed in the 3-D
// highlight and shadow colours.
void DrawDisabledText(TCanvas& canvas, const std::string& text, TRect r, UINT format);

}  // namespace lumbra
