/*
 * Hands a help request to the platform's viewer, and fails with ERROR_FILE_NOT_FOUND when there is
 * no viewer or no file name.
 */
#include "platform/core/user/winhelp.h"

#include "platform/core/platform.h"
#include "platform/core/shell_windows.h"

namespace lumbra {

BOOL WinHelpA(HWND /*window*/, const char* helpFile, UINT command, DWORD data) {
  HelpViewer* viewer = HasPlatform() ? CurrentPlatform().help : nullptr;
  if (!viewer || !helpFile || !*helpFile) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return viewer->show(helpFile, command, data) ? TRUE : FALSE;
}

}  // namespace lumbra
