// The user's home and the XDG base directories under it.
#pragma once

#include <string>

namespace lumbra::linuxp {

// $HOME, else the home the password database gives; empty when neither.
std::string UserHomeDirectory();

// The XDG base directory `variable` names when its value is absolute (a
// relative one is to be ignored), else `fallback` under the home; empty
// when there is no home.
std::string XdgBaseDirectory(const char* variable, const char* fallback);

}  // namespace lumbra::linuxp
