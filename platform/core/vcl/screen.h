// The screen object's cursor table, and cursors loaded from the program's
// resources.
#pragma once

#include <map>
#include <string>

#include "platform/core/kernel/own_process.h"
#include "platform/core/vcl/controls.h"
#include "platform/core/wintypes.h"

namespace lumbra {

// The program's cursors: numbers to handles.
class TScreen {
 public:
  HCURSOR Cursors(TCursor index) const;
  void SetCursors(TCursor index, HCURSOR handle);

 private:
  std::map<TCursor, HCURSOR> cursors_;
};
TScreen* Screen();

// Loads a cursor from the program's resources by name (":/lumbra/<name>.cur")
// or by integer identifier (":/lumbra/<id>.cur"); 0 when there is none.
HCURSOR LoadCursorA(HINSTANCE instance, const std::string& name);
HCURSOR LoadCursorA(HINSTANCE instance, WORD id);

}  // namespace lumbra
