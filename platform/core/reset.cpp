/*
 * Clears the core's modules one by one, keeping the window table until the application, screen,
 * menus and message queue have let go.
 */
#include "platform/core/reset.h"

#include "platform/core/platform.h"

namespace lumbra {

void ResetCoreState() {
  ResetApplicationState();
  ResetScreenState();
  ResetMenuState();
  ResetShellState();
  ResetKernelObjects();
  ResetToolhelpState();
  ResetRegistryState();
  ResetIconTable();
  ResetMessageState();
  ResetWindowState();
  ResetAccessibleState();
  ResetSessionState();
  ResetLastError();
}

}  // namespace lumbra
