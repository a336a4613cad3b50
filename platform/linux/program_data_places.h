// Where the files the program ships with it (the tray's band pictures, the
// help document) are found, in this order:
//   1. beside the program file (the build tree, an unpacked copy);
//   2. in ../share/lumbra/ from the program's directory (installed as
//      bin/ beside share/lumbra/);
//   3. in lumbra/ under each directory of $XDG_DATA_DIRS (by default
//      /usr/local/share:/usr/share); relative entries are ignored.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumbra::linuxp {

// The directories in the order above. `programDirectory` empty: the first
// two are left out. `dataDirs`: the value of $XDG_DATA_DIRS (nullopt or
// empty: the default).
std::vector<std::string> ProgramDataDirectories(const std::string& programDirectory,
                                                const std::optional<std::string>& dataDirs);

// `name` in `dir`, normalised ("a/bin/../share" is "a/share").
std::string ProgramDataPath(const std::string& dir, const std::string& name);

// Whether `path` is a regular file the process may read.
bool ReadableProgramFile(const std::string& path);

// Where a file that comes with the program, opened by its bare `name`, is
// read from: `name` itself (in the current directory) when the current
// directory holds anything of that name, so that a user's own copy wins and
// a broken one is still reported; else the first of `ownDirectories` that
// holds it as a readable file; empty when none does. A name with a '/' is
// always taken as given. `currentDirectory` is for tests.
std::string ProgramFilePlace(const std::string& name, const std::vector<std::string>& ownDirectories,
                             const std::string& currentDirectory = ".");

}  // namespace lumbra::linuxp
