// Where an installed copy of the program lives. Such a directory belongs to
// the system or to a package, never to the user as a place for settings,
// even where the user (root) may write there.
//
// A program directory is an installed copy's when it is
//   - the bin directory the build was set up to install to, or one of the
//     system's program directories /usr/bin, /usr/local/bin and /bin; or
//   - a directory named "bin" with the program's installed data,
//     ../share/lumbra/, beside it: a copy installed under another prefix
//     (~/.local, /opt/lumbra) or staged under a DESTDIR.
// A build tree or an unpacked copy is none of these.
#pragma once

#include <string>
#include <vector>

namespace lumbra::linuxp {

class InstallPlaces {
 public:
  // `binDirectories`: the directories an installed program file lies in.
  explicit InstallPlaces(std::vector<std::string> binDirectories);
  // The build's own bin directory and the system's.
  static InstallPlaces Default();

  // Whether the program in `programDirectory` is an installed copy. A
  // directory is compared as the file it is, so /bin and /usr/bin are one
  // where one links to the other.
  bool holds(const std::string& programDirectory) const;

 private:
  std::vector<std::string> binDirectories_;
};

}  // namespace lumbra::linuxp
