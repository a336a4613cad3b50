// The REGEDIT4 text format, in which registry roots are kept in files:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\lumbra]
//   @="default value"
//   "title"="true"
//   "count"=dword:0000002a
//   "blob"=hex:01,02,ff
//   "path"=hex(2):25,48,4f,4d,45,25,00
//
// Strings escape only backslash and double quote. Long hex lists continue on
// the next line after a trailing backslash. Deletion entries ("[-key]" and
// "name"=-) have no meaning in a stored root and are skipped.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/core/kernel/registry_store.h"

namespace lumbra {

class Regedit4Error : public std::runtime_error {
 public:
  // line 0: not tied to a line.
  Regedit4Error(int line, const std::string& message);
  int line() const { return line_; }

 private:
  int line_;
};

// Reads a whole file's text. Every key must lie under `root` (for example
// "HKEY_CURRENT_USER"); the tree holds the paths below it. Throws
// Regedit4Error naming the first bad line. An empty text is an empty tree.
RegistryTree ParseRegedit4(const std::string& text, const std::string& root);

// The tree as REGEDIT4 text under `root`, keys in tree order. Throws
// Regedit4Error for a name that a line can't hold (a line break in it).
std::string WriteRegedit4(const RegistryTree& tree, const std::string& root);

}  // namespace lumbra
