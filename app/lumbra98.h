// The program's start sequence, run on whatever backend is installed.
#pragma once

namespace lumbra {

// Initialises the application object, sets the help file, creates the main
// window and runs the message loop until the main window has closed.
// Returns the program's exit code.
int LumbraMain();

}  // namespace lumbra
