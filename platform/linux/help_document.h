// The program's help on Linux: an HTML document shipped with the program,
// shown by the desktop's opener (xdg-open, never through a shell).
//
// The help file name the program uses ("lumbra98.hlp") names the document
// with the same base name and the extension .html ("lumbra98.html"). It is
// looked for where the program's own files are (program_data_places.h).
// Only a plain file name is taken: one with a '/' or a ".." names nothing.
//
// HELP_CONTENTS (and any command not listed here) opens the document;
// HELP_CONTEXT opens it at the anchor "context-<number>"; HELP_QUIT has no
// viewer of ours to close and succeeds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/shell_windows.h"

namespace lumbra {
class Launcher;
}

namespace lumbra::linuxp {

class HelpDocument : public HelpViewer {
 public:
  // `programDirectory` empty: the first two places are not looked in.
  // `dataDirs`: the value of $XDG_DATA_DIRS (nullopt or empty: the default).
  HelpDocument(Launcher& launcher, std::string programDirectory, std::optional<std::string> dataDirs);

  bool show(const std::string& helpFile, UINT command, DWORD data) override;

  // The places looked in for `helpFile`'s document, in order; empty when the
  // name isn't a plain file name.
  std::vector<std::string> places(const std::string& helpFile) const;
  // The first of them that is a readable file; empty when none is.
  std::string find(const std::string& helpFile) const;

 private:
  Launcher& launcher_;
  std::vector<std::string> directories_;
};

}  // namespace lumbra::linuxp
