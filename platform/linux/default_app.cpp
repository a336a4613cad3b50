/*
 * Asks GIO for a type's default application and returns its command line.
 */
#include "platform/linux/default_app.h"

#include <gio/gio.h>

#include <memory>

namespace lumbra::linuxp {

std::optional<std::string> DefaultAppCommand(const std::string& mimeType) {
  std::unique_ptr<GAppInfo, decltype(&g_object_unref)> app(g_app_info_get_default_for_type(mimeType.c_str(), FALSE),
                                                           &g_object_unref);
  if (!app) return std::nullopt;
  const char* exec = g_app_info_get_commandline(app.get());
  // Copied because app owns the text; a null command line gives an empty string, not nullopt.
  return std::string(exec ? exec : "");
}

}  // namespace lumbra::linuxp
