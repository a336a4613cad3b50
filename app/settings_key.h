// The main window's settings in the current user's registry branch: their
// key, its values and the texts they hold; only exactly "true" counts as
// true.
#pragma once

#include "platform/core/vcl/registry.h"

namespace lumbra {

// Opens the settings key in the current user's branch, made when missing.
// Whether that worked isn't checked: a key that can't be opened reads as
// empty.
void OpenSettingsKey(TRegistry& reg);

inline constexpr const char* kTitleValue = "title";
inline constexpr const char* kOnTopValue = "ontop";
inline constexpr const char* kExtendedValue = "extended";
inline constexpr const char* kUpdateValue = "update";
// Which link the traffic meter watches; written only when one is chosen.
inline constexpr const char* kLinkValue = "link";
inline constexpr const char* kTrue = "true";
inline constexpr const char* kFalse = "false";

}  // namespace lumbra
