// The main window's client sizes, shared by its construction, its settings
// and its commands.
#pragma once

namespace lumbra {

// The stored client area shows everything; start-up narrows it to the part
// left of the information panel.
inline constexpr int kWideClientWidth = 389;
inline constexpr int kNarrowClientWidth = 146;
inline constexpr int kClientHeight = 252;

// "&More Info" adds the information panel on the window's left side.
inline constexpr int kInfoPanelWidth = kWideClientWidth - kNarrowClientWidth;

}  // namespace lumbra
