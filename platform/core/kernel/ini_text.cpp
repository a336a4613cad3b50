#include "platform/core/kernel/ini_text.h"

namespace lumbra::ini {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

enum class LineKind { Other, Section, Key };

// One line of the text: where it lies, and what it says.
struct Line {
  std::size_t begin = 0;  // first byte (past a byte order mark)
  std::size_t end = 0;    // one past the last byte before the line end
  std::size_t next = 0;   // where the next line begins
  LineKind kind = LineKind::Other;
  std::string_view name;   // the section's or key's name, trimmed
  std::string_view value;  // a key's value, trimmed
  bool blank = false;
};

// Walks the lines of a text one after another.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {
    if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark) pos_ = kByteOrderMark.size();
  }

  bool next(Line& line) {
    if (pos_ >= text_.size()) return false;
    line = Line{};
    line.begin = pos_;
    const auto lf = text_.find('\n', pos_);
    line.next = lf == std::string_view::npos ? text_.size() : lf + 1;
    line.end = lf == std::string_view::npos ? text_.size() : lf;
    if (line.end > line.begin && text_[line.end - 1] == '\r') --line.end;
    pos_ = line.next;
    classify(line);
    return true;
  }

 private:
  void classify(Line& line) const {
    const std::string_view body = trim(text_.substr(line.begin, line.end - line.begin));
    line.blank = body.empty();
    if (body.empty() || body.front() == ';') return;
    if (body.front() == '[') {
      const std::string_view inside = body.substr(1);
      line.kind = LineKind::Section;
      line.name = trim(inside.substr(0, inside.find(']')));
      return;
    }
    const auto eq = body.find('=');
    if (eq == std::string_view::npos) return;
    line.kind = LineKind::Key;
    line.name = trim(body.substr(0, eq));
    line.value = trim(body.substr(eq + 1));
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The line end the text already uses, so that added lines match it.
std::string_view lineEnd(std::string_view text) {
  const auto lf = text.find('\n');
  return lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

// What ends a last line that has no LF, so that it reads as before: a
// closing CR already counts as its end (and is kept out of the value), so
// only the LF is added after it.
std::string_view lineEndAfter(std::string_view line, std::string_view eol) {
  return !line.empty() && line.back() == '\r' ? "\n" : eol;
}

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key) {
  section = trim(section);
  key = trim(key);
  LineReader lines(text);
  Line line;
  bool inSection = false;
  bool sectionSeen = false;
  while (lines.next(line)) {
    if (line.kind == LineKind::Section) {
      // Only the first section of a name counts.
      if (inSection) return std::nullopt;
      inSection = !sectionSeen && sameName(line.name, section);
      sectionSeen = sectionSeen || inSection;
    } else if (inSection && line.kind == LineKind::Key && sameName(line.name, key)) {
      return std::string(unquoted(line.value));
    }
  }
  return std::nullopt;
}

bool ValidSectionName(std::string_view section) {
  return !hasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool ValidKeyName(std::string_view key) {
  const std::string_view name = trim(key);
  return !name.empty() && !hasLineBreak(key) && key.find('=') == std::string_view::npos && name.front() != '[' &&
         name.front() != ';';
}

bool ValidValue(std::string_view value) { return !hasLineBreak(value); }

namespace {

std::string withKeySet(std::string_view text, std::string_view section, std::string_view key, std::string_view value,
                       std::string_view eol) {
  const std::string_view wantedSection = trim(section);
  const std::string_view wantedKey = trim(key);
  std::string out(text);

  LineReader lines(text);
  Line line;
  bool inSection = false;
  bool sectionFound = false;
  Line lastFilled;  // the section's last line that isn't blank
  while (lines.next(line)) {
    if (line.kind == LineKind::Section) {
      if (inSection) break;
      inSection = !sectionFound && sameName(line.name, wantedSection);
      if (inSection) {
        sectionFound = true;
        lastFilled = line;
      }
      continue;
    }
    if (!inSection) continue;
    if (line.kind == LineKind::Key && sameName(line.name, wantedKey)) {
      std::string replaced(line.name);
      replaced += '=';
      replaced += value;
      return out.replace(line.begin, line.end - line.begin, replaced);
    }
    if (!line.blank) lastFilled = line;
  }

  std::string keyLine(key);
  keyLine += '=';
  keyLine += value;
  if (sectionFound) {
    // After the section's last filled line, ahead of the blank lines that
    // part it from what follows.
    const std::string_view before = text.substr(0, lastFilled.next);
    if (!before.empty() && before.back() == '\n') return out.insert(lastFilled.next, keyLine + std::string(eol));
    return out.insert(lastFilled.next, std::string(lineEndAfter(before, eol)) + keyLine);
  }
  if (!out.empty() && out.back() != '\n') out += lineEndAfter(out, eol);
  out += '[';
  out += section;
  out += ']';
  out += eol;
  out += keyLine;
  out += eol;
  return out;
}

}  // namespace

std::string SetValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view eol = lineEnd(text);
  std::string out = withKeySet(text, section, key, value, eol);
  // A file cut off in its last line is written back with whole lines.
  if (!out.empty() && out.back() != '\n') out += lineEndAfter(out, eol);
  return out;
}

}  // namespace lumbra::ini
