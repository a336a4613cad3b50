// The text of a private profile (INI) file: finding a key's value and
// setting one, with nothing else of the text touched. Pure text in, text
// out, so every file a user or another program wrote can be thrown at it.
//
// Lines end with LF or CRLF. A line whose first non-blank character is '['
// starts a section named by what lies between it and the next ']' (or the
// line's end); a line holding '=' is a key line, its name before the first
// '=' and its value after it. Other lines (comments starting ';', blank
// lines, stray text) are kept and matched by nothing. Names match without
// regard to ASCII case; blanks and tabs around names and values don't
// count, and a value wrapped in a pair of matching quotes loses them, as the
// Windows profile functions read it. The first of duplicate sections or keys
// is the one that counts. A UTF-8 byte order mark before the first line is
// kept and otherwise ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumbra::ini {

// The value of `key` in `section`; nullopt when either is missing.
std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key);

// Whether a name or value can be written into a line without changing the
// meaning of the lines around it.
bool ValidSectionName(std::string_view section);
bool ValidKeyName(std::string_view key);
bool ValidValue(std::string_view value);

// `text` with `key` in `section` set to `value` (all three valid). An
// existing key line becomes "name=value", its name as the file spells it; a
// missing key is added after the section's last line that isn't blank; a
// missing section is added at the end of the text. Every other byte stays,
// but a last line without its line end (a file cut off) gets one, so that
// the text written back is whole lines. New lines end as the text's first
// line does (LF for a text without one).
std::string SetValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value);

}  // namespace lumbra::ini
