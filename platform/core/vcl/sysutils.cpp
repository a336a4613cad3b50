/*
 * Both converters share toInt, which returns an empty optional for anything it can't read;
 * StrToInt turns that into an exception and StrToIntDef into the caller's default.
 */
#include "platform/core/vcl/sysutils.h"

#include <cstdint>
#include <optional>

#include "platform/core/vcl/exceptions.h"

namespace lumbra {

namespace {

std::optional<int> toInt(const std::string& text) {
  const auto fail = [] { return std::optional<int>(); };
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return fail();
  // Held in 64 bits and checked after each digit, so it can't overflow however long the text is.
  std::int64_t value = 0;
  if (text[i] == '$') {
    ++i;
    if (i == text.size()) return fail();
    for (; i < text.size(); ++i) {
      char c = text[i];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return fail();
      value = value * 16 + d;
      // "$7FFFFFFF" gives 2147483647, but "$80000000" fails instead of wrapping to a negative
      // number.
      if (value > INT32_MAX) return fail();
    }
    return static_cast<int>(value);
  }
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return fail();
  // The negative range reaches one further: "-2147483648" passes with a limit of 2147483648, while
  // "2147483648" fails.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return fail();
    value = value * 10 + (c - '0');
    if (value > limit) return fail();
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

int StrToInt(const std::string& text) {
  const std::optional<int> value = toInt(text);
  if (!value) throw EConvertError(Format("'%s' is not a valid integer value", text));
  return *value;
}

int StrToIntDef(const std::string& text, int defaultValue) { return toInt(text).value_or(defaultValue); }

}  // namespace lumbra
