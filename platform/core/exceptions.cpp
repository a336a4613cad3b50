/*
 * Expands a format in one left-to-right pass: %s and %d both take the same argument text, %% gives
 * one percent sign, and everything else, a trailing % included, is copied unchanged.
 */
#include "platform/core/exceptions.h"

namespace lumbra {

std::string Format(const std::string& fmt, const std::string& arg) {
  std::string out;
  out.reserve(fmt.size() + arg.size());
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '%' && i + 1 < fmt.size()) {
      char c = fmt[i + 1];
      if (c == 's' || c == 'd') {
        out += arg;
        ++i;
        continue;
      }
      if (c == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += fmt[i];
  }
  return out;
}

}  // namespace lumbra
