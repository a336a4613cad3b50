/*
 * Selects the current user's root first, since the key is opened relative to it.
 */
#include "app/settings_key.h"

namespace lumbra {

namespace {

constexpr const char* kSettingsKey = "\\Software\\lumbra";

}  // namespace

void OpenSettingsKey(TRegistry& reg) {
  reg.SetRootKey(HKEY_CURRENT_USER);
  reg.OpenKey(kSettingsKey, true);
}

}  // namespace lumbra
