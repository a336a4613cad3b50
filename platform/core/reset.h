// Core modules keep process-wide state (windows, queue, handles). Each one
// registers how to clear it, so a fresh backend starts from a clean machine.
#pragma once

#include <functional>

namespace lumbra {

// Registers fn to run on every ResetCoreState(); returns true so it can
// initialise a namespace-scope constant.
// Early hooks run first (the application object, which still needs the
// window table while its forms go down).
bool RegisterCoreReset(std::function<void()> fn, bool early = false);

}  // namespace lumbra
