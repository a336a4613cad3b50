/*
 * Stands in for the display with remembered frame sizes and stderr output.
 */
#include "platform/linux/lost_display.h"

#include <cstdio>

#include "platform/linux/qt_display.h"

namespace lumbra::linuxp {

// By the same decorations rule as the live display.
FrameExtents LostDisplay::frameExtents(HWND, DWORD style) {
  switch (DecorationsFor(style)) {
    case Decorations::Full: return titled_;
    case Decorations::BorderOnly: return bordered_;
    default: return FrameExtents{0, 0, 0, 0, 0};
  }
}

// Returns at once with IDOK, whatever the flags ask for; the second string is dropped.
int LostDisplay::messageBox(HWND, const std::string& text, const std::string&, UINT) {
  logError(text);
  return IDOK;
}

void LostDisplay::logError(const std::string& text) { std::fprintf(stderr, "lumbra: %s\n", text.c_str()); }

}  // namespace lumbra::linuxp
