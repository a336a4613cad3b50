// The run-time library's text and number conversions.
#pragma once

#include <string>

namespace lumbra {

// Optional leading blanks, then an optional '+' or '-' and decimal digits,
// or '$' and hexadecimal digits, and nothing after them, within the signed
// 32-bit range. Otherwise raises EConvertError "'%s' is not a valid integer
// value" with the text in place of %s.
int StrToInt(const std::string& text);
// The same conversion, giving `defaultValue` where StrToInt would raise.
int StrToIntDef(const std::string& text, int defaultValue);

}  // namespace lumbra
