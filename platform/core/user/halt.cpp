/*
 * Carries a halt as an exception along two routes. One that unwinds through the main function is
 * caught in RunProgram; one caught at a message handler goes to TakeHalt, which stores the code,
 * stops the event loop, and leaves RunProgram to prefer the stored code over main's own result.
 */
#include "platform/core/user/halt.h"

#include <optional>

#include "platform/core/platform.h"
#include "platform/core/user/messages.h"

namespace lumbra {

namespace {

std::optional<int>& pendingHalt() {
  static std::optional<int> code;
  return code;
}

}  // namespace

void Halt(int exitCode) { throw EHalt(exitCode); }

int RunProgram(const std::function<int()>& programMain) {
  pendingHalt().reset();
  try {
    int code = programMain();
    return pendingHalt().value_or(code);
  } catch (const EHalt& halt) {
    return halt.ExitCode();
  }
}

bool TakeHalt(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const EHalt& halt) {
    // The first code is kept: Halt(3) followed by Halt(5) in a later handler still leaves 3
    // stored.
    if (!pendingHalt()) pendingHalt() = halt.ExitCode();
    PostQuitMessage(halt.ExitCode());
    if (HasPlatform() && CurrentPlatform().events) CurrentPlatform().events->stop();
    return true;
  } catch (...) {
    return false;
  }
}

bool HaltPending() { return pendingHalt().has_value(); }

}  // namespace lumbra
