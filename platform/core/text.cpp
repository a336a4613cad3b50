#include "platform/core/text.h"

#include <algorithm>

namespace lumbra {

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string CutText(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t end = maxBytes;
  // Step back over the continuation bytes of the character the cut falls in
  // (at most three in UTF-8), then leave that character out.
  std::size_t back = 0;
  while (end > 0 && back < 3 && continuationByte(text[end])) {
    --end;
    ++back;
  }
  return std::string(text.substr(0, end));
}

std::string AsciiLowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool AsciiLoweredHolds(std::string_view text, std::string_view part) {
  auto lowered = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [&](char a, char b) { return lowered(a) == b; }) != text.end() ||
         part.empty();
}

}  // namespace lumbra
