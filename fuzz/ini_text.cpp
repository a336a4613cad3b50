// The INI text kit: any text, then one key set. The key reads back as set,
// every other key reads as before, every byte outside the one line that
// changed is kept, and the text ends with a line end (a cut-off last line
// gets one, nothing more).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/kernel/ini_text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Whatever lies between the common start and the common end of `before`
// and `after`: the bytes that went and the bytes that came.
std::pair<std::string_view, std::string_view> changed(std::string_view before, std::string_view after) {
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  return {before.substr(head, before.size() - head - tail), after.substr(head, after.size() - head - tail)};
}

// `after` without the line end a save adds to a text cut off in its last
// line: an LF, and the CR before it unless `before` ended with that CR.
std::string_view withoutAddedLineEnd(std::string_view before, std::string_view after) {
  if (before.empty() || before.back() == '\n') return after;
  check(!after.empty() && after.back() == '\n');
  after.remove_suffix(1);
  if (before.back() != '\r' && !after.empty() && after.back() == '\r') after.remove_suffix(1);
  return after;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumbra::ini;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view section = "TPosSave", key = "Top", value = "-123";
  const auto otherBefore = FindValue(text, section, "Left");
  const auto otherSection = FindValue(text, "Other", "Top");
  const std::string after = SetValue(text, section, key, value);

  check(FindValue(after, section, key) == std::string(value));
  check(FindValue(after, section, "Left") == otherBefore);
  check(FindValue(after, "Other", "Top") == otherSection);
  // What went is part of one line at most: no line break of the old text
  // was lost, so no other line changed.
  const auto [gone, came] = changed(text, withoutAddedLineEnd(text, after));
  check(gone.find('\n') == std::string_view::npos);
  // Setting the same value again changes nothing.
  check(SetValue(after, section, key, value) == after);
  (void)came;
  return 0;
}
