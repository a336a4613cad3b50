// The main window's settings in the current user's registry branch, and the
// texts they hold; only exactly "true" counts as true.
#pragma once

namespace lumbra {

inline constexpr const char* kSettingsKey = "\\Software\\lumbra";
inline constexpr const char* kTitleValue = "title";
inline constexpr const char* kOnTopValue = "ontop";
inline constexpr const char* kExtendedValue = "extended";
inline constexpr const char* kUpdateValue = "update";
// Which link the traffic meter watches; written only when one is chosen.
inline constexpr const char* kLinkValue = "link";
inline constexpr const char* kTrue = "true";
inline constexpr const char* kFalse = "false";

}  // namespace lumbra
