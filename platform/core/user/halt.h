// The run-time library's halt: the program ends at once with an exit code,
// and the ordinary exit processing still runs (the objects made so far are
// destroyed, and give back what they took).
#pragma once

#include <exception>
#include <functional>

namespace lumbra {

// Not an Exception: no error report catches it on its way out.
class EHalt {
 public:
  explicit EHalt(int exitCode) : exitCode_(exitCode) {}
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

[[noreturn]] void Halt(int exitCode);

// Runs the program's main function and answers its exit code, or the code
// of a halt made anywhere in it.
int RunProgram(const std::function<int()>& programMain);

// A halt inside a message handler cannot unwind through the event loop: it
// ends the loop instead, and RunProgram answers its code. True when `e` was
// a halt.
bool TakeHalt(std::exception_ptr e);
bool HaltPending();

}  // namespace lumbra
