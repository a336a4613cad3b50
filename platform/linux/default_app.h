// The desktop's default application for a MIME type, as GIO finds it
// (mimeapps.list in the standard order, the desktop files of the XDG data
// directories). Kept apart from the Win32-shaped headers, whose TRUE and
// FALSE GLib defines as macros.
#pragma once

#include <optional>
#include <string>

namespace lumbra::linuxp {

// The Exec line of the default application for `mimeType`; nullopt when the
// desktop has none.
std::optional<std::string> DefaultAppCommand(const std::string& mimeType);

}  // namespace lumbra::linuxp
