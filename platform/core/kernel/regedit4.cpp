/*
 * Turns REGEDIT4 text into a registry tree and back. For reading, LineSource trims and joins
 * physical lines into logical ones, ParseRegedit4 keeps track of the open section, and a
 * LineReader takes each value line apart; the first bad line throws, so no partial tree gets out.
 * For writing, the tree is walked key by key and each value gets a notation chosen by its type and
 * bytes. The two halves must stay in step: the escapes and wrapped hex lists that the writer
 * produces are what the reader undoes.
 */
#include "platform/core/kernel/regedit4.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace lumbra {

Regedit4Error::Regedit4Error(int line, const std::string& message)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + message : message), line_(line) {}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Dropping '\r' along with the blanks lets CRLF files read like LF ones. A '\r' in the middle of a
// line stays and is caught by the name checks.
std::string_view trimRight(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && (isBlank(s[end - 1]) || s[end - 1] == '\r')) --end;
  return s.substr(0, end);
}

std::string_view trimLeft(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size() && isBlank(s[start])) ++start;
  return s.substr(start);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A line continues on the next when it ends with a backslash outside any
// quoted string. Only the latest physical piece of a logical line is
// scanned: every piece before it ended outside quotes, so the scan starts
// unquoted, and a value wrapped over many lines is read in linear time.
bool continues(std::string_view piece) {
  bool quoted = false;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    if (quoted) {
      // Steps over the escaped character, so that \" does not end the string. A backslash that is
      // the last character inside quotes leaves the string open: the line does not continue, and
      // quoted() reports it as unterminated.
      if (c == '\\' && i + 1 < piece.size()) {
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    }
  }
  return !quoted && !piece.empty() && piece.back() == '\\';
}

// A name must sit on one line when written. The reader refuses a carriage
// return inside a quoted or bracketed name too, so every file it accepts is
// one the writer can write again.
bool holdsLineBreak(std::string_view name) { return name.find_first_of("\r\n") != std::string_view::npos; }

struct LogicalLine {
  int number = 0;  // of its first physical line
  std::string text;
};

// The text's logical lines, one at a time: blanks trimmed at both ends,
// continued lines joined.
class LineSource {
 public:
  explicit LineSource(std::string_view text) : text_(text) {}

  bool next(LogicalLine& line) {
    std::string_view piece;
    if (!nextPhysical(piece)) return false;
    // Errors in a wrapped value therefore name the line where the value starts, not the one that
    // holds the bad byte.
    line.number = number_;
    line.text.assign(piece);
    // Comments are handed out before the continuation test, so one that ends in a backslash does
    // not swallow the line after it.
    if (line.text.empty() || line.text[0] == ';') return true;
    // A continued line can be as long as the rest of the text; room for
    // that is only address space until it is written, and spares copying
    // a long value each time the line outgrows its buffer.
    if (continues(piece)) line.text.reserve(line.text.size() + (text_.size() - std::min(start_, text_.size())));
    while (continues(piece)) {
      if (!nextPhysical(piece)) throw Regedit4Error(line.number, "the line continues past the end of the file");
      // The backslash goes and the next piece, already trimmed, follows directly: "hex:01,\" and "
      // 02" become "hex:01,02".
      line.text.pop_back();
      line.text.append(piece);
    }
    return true;
  }

 private:
  bool nextPhysical(std::string_view& piece) {
    // Equality still gives a line: for "a\n" the second call starts at 2, the size, and yields an
    // empty line, then start_ becomes 3 and the source ends. Testing with >= would only lose that
    // empty line.
    if (start_ > text_.size()) return false;
    std::size_t end = text_.find('\n', start_);
    if (end == std::string_view::npos) end = text_.size();
    piece = trimLeft(trimRight(text_.substr(start_, end - start_)));
    start_ = end + 1;
    ++number_;
    return true;
  }

  std::string_view text_;
  std::size_t start_ = 0;
  int number_ = 0;
};

// A cursor over one logical line. The take methods move it only on a match, so the parser can try
// one notation after another from the same place; everything else either advances or throws with
// the line's number.
class LineReader {
 public:
  LineReader(const std::string& text, int line) : s_(text), line_(line) {}

  [[noreturn]] void fail(const std::string& what) const { throw Regedit4Error(line_, what); }
  bool atEnd() const { return pos_ >= s_.size(); }
  // A '\0' can only mean the end, since ParseRegedit4 refuses text with NUL bytes before any line
  // is read.
  char peek() const { return atEnd() ? '\0' : s_[pos_]; }
  void skipBlanks() {
    while (!atEnd() && isBlank(s_[pos_])) ++pos_;
  }
  bool take(const std::string& word) {
    if (s_.compare(pos_, word.size(), word) != 0) return false;
    pos_ += word.size();
    return true;
  }
  bool takeNoCase(const std::string& word) {
    // pos_ never passes the end, so the subtraction can't wrap, and the length test keeps a short
    // rest of the line from being compared.
    if (s_.size() - pos_ < word.size() || !RegNameEquals(s_.substr(pos_, word.size()), word)) return false;
    pos_ += word.size();
    return true;
  }
  void expectEnd(const char* after) {
    skipBlanks();
    if (!atEnd()) fail(std::string("unexpected text after ") + after);
  }

  std::string quoted(const char* what) {
    if (!take("\"")) fail(std::string("expected a quoted ") + what);
    std::string out;
    while (true) {
      if (atEnd()) fail(std::string("unterminated ") + what);
      char c = s_[pos_++];
      if (c == '"') return out;
      if (c == '\\') {
        if (atEnd()) fail(std::string("unterminated ") + what);
        char e = s_[pos_++];
        if (e != '\\' && e != '"') fail(std::string("unknown escape \\") + e + " in " + what);
        c = e;
      }
      out += c;
    }
  }

  DWORD hexNumber(const char* what) {
    DWORD v = 0;
    int digits = 0;
    while (!atEnd() && hexDigit(peek()) >= 0) {
      // Checked before the shift, so no digit is pushed out of the 32 bits. "2a" goes 2, then 2 *
      // 16 + 10 = 42.
      if (++digits > 8) fail(std::string(what) + " has more than 8 hex digits");
      v = (v << 4) | static_cast<DWORD>(hexDigit(s_[pos_++]));
    }
    if (digits == 0) fail(std::string("expected hex digits for ") + what);
    return v;
  }

  // Reads to the end of the line or throws, so callers need no expectEnd after it. Nothing after
  // the colon is a valid empty value.
  std::vector<BYTE> hexBytes() {
    std::vector<BYTE> out;
    // "01,02,ff" is 8 characters, giving 8 / 3 + 1 = 3. Single-digit bytes are accepted too and
    // may outgrow the estimate, which costs a reallocation and nothing else.
    out.reserve((s_.size() - pos_) / 3 + 1);  // "xx," a byte, as written
    skipBlanks();
    if (atEnd()) return out;
    while (true) {
      skipBlanks();
      int digits = 0;
      unsigned v = 0;
      while (!atEnd() && hexDigit(peek()) >= 0) {
        if (++digits > 2) fail("a hex byte has more than 2 digits");
        v = (v << 4) | static_cast<unsigned>(hexDigit(s_[pos_++]));
      }
      if (digits == 0) fail("expected a hex byte");
      out.push_back(static_cast<BYTE>(v));
      skipBlanks();
      if (atEnd()) return out;
      if (!take(",")) fail("expected ',' between hex bytes");
      skipBlanks();
      // Only at the end, though: "01," gives one byte, while "01,,02" fails for want of a hex
      // byte.
      if (atEnd()) return out;  // a trailing comma is harmless
    }
  }

 private:
  // Not a copy: the line's text must outlive the reader and stay unchanged while it is in use.
  const std::string& s_;
  int line_;
  std::size_t pos_ = 0;
};

}  // namespace

RegistryTree ParseRegedit4(const std::string& input, const std::string& root) {
  std::string_view text = input;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Searched in the whole input rather than the view without its byte order mark, so the reported
  // offset counts from the start of the file.
  if (const auto nul = input.find('\0'); nul != std::string::npos) {
    const auto count = std::count(input.begin(), input.end(), '\0');
    throw Regedit4Error(0, "the file's " + std::to_string(input.size()) + " bytes hold " + std::to_string(count) +
                               " NUL byte" + (count == 1 ? "" : "s") + ", the first at byte " + std::to_string(nul) +
                               ": not a REGEDIT4 text file");
  }

  RegistryTree tree;
  LineSource lines(text);
  LogicalLine l;
  bool header = false;
  bool inKey = false;     // a section is open
  bool skipping = false;  // inside a deletion section
  std::string keyPath;

  while (lines.next(l)) {
    const std::string& s = l.text;
    if (s.empty() || s[0] == ';') continue;
    // The first line that is neither blank nor a comment must be the header, in exactly this case.
    // A text without such a line never gets here and gives an empty tree.
    if (!header) {
      if (s != "REGEDIT4") throw Regedit4Error(l.number, "expected the header line \"REGEDIT4\"");
      header = true;
      continue;
    }
    if (s[0] == '[') {
      // A lone "[" fails here as well, so the substr below always has both brackets to cut off.
      if (s.back() != ']') throw Regedit4Error(l.number, "a key line must end with ']'");
      std::string name = s.substr(1, s.size() - 2);
      if (!name.empty() && name[0] == '-') {
        inKey = false;
        // Values up to the next key line are then dropped unparsed, even malformed ones.
        skipping = true;
        continue;
      }
      std::vector<std::string> parts;
      std::size_t start = 0;
      while (true) {
        std::size_t end = name.find('\\', start);
        std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty()) throw Regedit4Error(l.number, "empty key name in [" + name + "]");
        if (holdsLineBreak(part)) throw Regedit4Error(l.number, "a key name holds a carriage return");
        parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
      }
      // The first name must match the root as a whole and is then removed:
      // [HKEY_CURRENT_USER\Software\lumbra] leaves the path Software\lumbra.
      if (!RegNameEquals(parts[0], root)) throw Regedit4Error(l.number, "key [" + name + "] is not under " + root);
      parts.erase(parts.begin());
      keyPath = JoinRegPath(parts);
      tree.create(keyPath);
      inKey = true;
      skipping = false;
      continue;
    }
    if (s[0] == '"' || s[0] == '@') {
      if (skipping) continue;
      if (!inKey) throw Regedit4Error(l.number, "a value before any [key] line");
      LineReader r(s, l.number);
      std::string valueName;
      // "@" leaves the name empty, and so does a quoted empty name: both mean the key's default
      // value.
      if (!r.take("@")) valueName = r.quoted("value name");
      if (holdsLineBreak(valueName)) r.fail("the value name holds a carriage return");
      r.skipBlanks();
      if (!r.take("=")) r.fail("expected '=' after the value name");
      r.skipBlanks();
      RegValue v;
      if (r.peek() == '"') {
        std::string data = r.quoted("string");
        r.expectEnd("the string");
        v = RegString(data);
      } else if (r.take("-")) {
        r.expectEnd("'-'");
        continue;  // value deletion: nothing to keep
      } else if (r.takeNoCase("dword:")) {
        DWORD n = r.hexNumber("dword");
        r.expectEnd("the dword");
        v = RegDword(n);
      } else if (r.takeNoCase("hex(")) {
        DWORD type = r.hexNumber("hex type");
        if (!r.take("):")) r.fail("expected \"):\" after the hex type");
        v = RegValue{type, r.hexBytes()};
      } else if (r.takeNoCase("hex:")) {
        v = RegValue{REG_BINARY, r.hexBytes()};
      } else {
        r.fail("unrecognised value data (expected \"text\", dword:, hex: or hex(n):)");
      }
      // The key exists because its section line created it and inKey is set only after that. Every
      // branch above has filled v, gone on to the next line or thrown.
      tree.find(keyPath)->setValue(valueName, std::move(v));
      continue;
    }
    throw Regedit4Error(l.number, "unexpected text \"" + s.substr(0, 40) + "\"");
  }
  return tree;
}

namespace {

std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

void checkName(const std::string& name, const char* what) {
  if (holdsLineBreak(name))
    throw Regedit4Error(0, std::string(what) + " \"" + name + "\" holds a line break and can't be stored");
}

// Text that can sit between quotes on one line and read back the same.
bool printable(const std::vector<BYTE>& data) {
  // Bytes from 0x80 up pass, so text outside ASCII stays readable in the file. A REG_SZ with a
  // line break or NUL in it is written as hex(1) instead.
  for (BYTE b : data)
    if (b < 0x20 && b != '\t') return false;
  return true;
}

void appendHex(std::string& out, std::size_t lineStart, const std::vector<BYTE>& data) {
  static const char* digits = "0123456789abcdef";
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i > 0) {
      out += ',';
      // Measured after the comma. A continued line holds 2 blanks and 3 characters a byte, so it
      // breaks after 25 bytes, at 2 + 75 = 77, and the backslash makes 78.
      if (out.size() - lineStart > 76) {
        out += "\\\n  ";
        // The two blanks of indentation count towards the new line's length; the reader trims them
        // off again.
        lineStart = out.size() - 2;
      }
    }
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0xF];
  }
}

void appendValue(std::string& out, const std::string& name, const RegValue& v) {
  checkName(name, "value name");
  const std::size_t lineStart = out.size();
  out += name.empty() ? std::string("@") : "\"" + escape(name) + "\"";
  out += '=';
  if (v.type == REG_SZ && printable(v.data)) {
    out += "\"" + escape(std::string(v.data.begin(), v.data.end())) + "\"";
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    char buf[16];
    // The bytes are stored lowest first: 2a 00 00 00 gives dword:0000002a. A REG_DWORD of another
    // length can't be shown this way and falls through to hex(4).
    const DWORD n = DWORD{v.data[0]} | (DWORD{v.data[1]} << 8) | (DWORD{v.data[2]} << 16) | (DWORD{v.data[3]} << 24);
    std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(n));
    out += buf;
  } else {
    if (v.type == REG_BINARY) {
      out += "hex:";
    } else {
      char buf[24];
      std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
      out += buf;
    }
    appendHex(out, lineStart, v.data);
  }
  out += '\n';
}

}  // namespace

std::string WriteRegedit4(const RegistryTree& tree, const std::string& root) {
  std::string out = "REGEDIT4\n\n";
  auto section = [&](const std::string& path, const RegistryTree::Key& k) {
    out += "[" + root + (path.empty() ? "" : "\\" + path) + "]\n";
    for (const auto& [name, v] : k.values) appendValue(out, name, v);
    out += '\n';
  };
  // The root gets a section only when it has values of its own. Keys below it are written even
  // when empty, so that they survive a round trip.
  if (!tree.root().values.empty()) section("", tree.root());
  tree.forEachKey([&](const std::string& path, const RegistryTree::Key& k) {
    checkName(k.name, "key name");
    section(path, k);
  });
  return out;
}

}  // namespace lumbra
