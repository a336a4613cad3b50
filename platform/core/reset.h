// Core modules keep process-wide state (windows, queue, handles). Each one
// has a function that clears it; ResetCoreState (platform.h) calls them in
// one fixed order, so a fresh backend starts from a clean machine.
#pragma once

namespace lumbra {

// In the order they run: higher layers let go first, the window table last,
// since the application's forms still need it while they go down.
void ResetApplicationState();  // application.cpp: the application object
void ResetScreenState();       // screen.cpp: the screen object
void ResetMenuState();         // menus.cpp
void ResetShellState();        // shellapi.cpp: icons shown in the notification area
void ResetKernelObjects();     // kernel_objects.cpp: markers held, tokens
void ResetToolhelpState();     // toolhelp.cpp: process snapshots
void ResetRegistryState();     // registry.cpp: open keys
void ResetIconTable();         // graphics.cpp: icon handles
void ResetMessageState();      // messages.cpp: posted messages, timers
void ResetWindowState();       // window_table.cpp: windows, classes, procedures
void ResetAccessibleState();   // accessible.cpp: window objects, the listening flag
void ResetSessionState();      // display_bridge.cpp: the session's end
void ResetLastError();         // kernel.cpp

}  // namespace lumbra
