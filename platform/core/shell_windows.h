// The desktop shell's own windows, which belong to other programs: the
// panel (the taskbar) and the desktop window with its icons. The core's
// "Shell_TrayWnd" and "Progman" windows answer through this.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

namespace lumbra {

enum class ShellRole { Panel, Desktop };

class ShellWindows {
 public:
  virtual ~ShellWindows() = default;
  // Whether the desktop has a window of this role (a panel; a desktop
  // window). Several panels count as one.
  virtual bool present(ShellRole role) = 0;
  // Whether it is on screen now (any of them, for several panels).
  virtual bool shown(ShellRole role) = 0;
  // Takes every window of the role off the screen, or puts back the ones it
  // took; false when there was none. What is taken off is remembered outside
  // the process until it is put back, so that a later start can put it back
  // after this process was killed.
  virtual bool setShown(ShellRole role, bool shown) = 0;
};

// The help viewer: shows the program's help document.
class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // `helpFile` as the program names it ("lumbra98.hlp"), one of the HELP_*
  // commands and its data. False when there is no such document or the
  // viewer could not be started; nothing is shown to the user then.
  virtual bool show(const std::string& helpFile, UINT command, DWORD data) = 0;
};

}  // namespace lumbra
