// Texts are UTF-8 throughout: captions, registry and INI values, tooltips,
// window titles and what the system reports. Limits on stored texts count
// bytes, as the fixed fields they stand for did, and a cut never splits a
// character.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace lumbra {

QString ToQString(std::string_view text);

// The longest start of `text` of at most `maxBytes` bytes that ends on a
// whole character.
std::string CutText(std::string_view text, std::size_t maxBytes);

// `text` with A-Z lowered and every other byte kept, as program names and
// paths are compared.
std::string AsciiLowered(std::string text);
// Whether AsciiLowered(text) holds `part`, without making the lowered copy.
bool AsciiLoweredHolds(std::string_view text, std::string_view part);

}  // namespace lumbra
