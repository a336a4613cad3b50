/*
 * Writes, reads and judges a small text note that lists X window ids with the display, pid and
 * start time of the process they belong to. FormatHiddenWindows and ParseHiddenWindows are the two
 * directions of the format, and the parser refuses the whole note when a line departs from it.
 * ProcessStartTime gives the value JudgeHiddenWindows compares with the record, so that a pid
 * since reused isn't taken for the writer. WriteHiddenWindows moves a bad note aside before it
 * replaces or removes the file.
 */
#include "platform/linux/hidden_windows_record.h"

#include <xcb/xcb.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <set>

#include "platform/linux/proc_text.h"
#include "platform/linux/settings_files.h"

namespace lumbra::linuxp {

namespace {

constexpr std::string_view kHeader = "lumbra hidden-windows 1";
constexpr std::string_view kEnd = "end";
constexpr std::string_view kDisplayKey = "display", kPidKey = "pid", kStartKey = "start", kPanelKey = "panel",
                           kDesktopKey = "desktop";
// More windows than any desktop has of one kind: a note with more is not ours.
constexpr std::size_t kMaxWindowsPerRole = 256;
constexpr std::size_t kMaxStatBytes = 4096;
// Two full lists of 256 ids, at up to 11 bytes an id with its blank, come to about 5.6 KB, well
// within this.
constexpr std::size_t kMaxNoteBytes = 64 * 1024;
// In /proc/<pid>/stat the start time is field 22; after the command name in
// parentheses (field 2) it is the 20th.
constexpr int kStartFieldAfterName = 20;
constexpr int kHexDigitsPerWindow = 8;

std::string hexId(std::uint32_t id) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  // The body runs at least once, so 0 gives "0x0". Digits come lowest first and go in at the
  // front: 0x1a3 builds "3", "a3", "1a3".
  do {
    s.insert(s.begin(), kDigits[id & 0xf]);
    id >>= 4;
  } while (id);
  return "0x" + s;
}

std::optional<std::uint32_t> parseHexId(std::string_view s) {
  // One to eight digits after the prefix, so the shifts below can't push a digit out of 32 bits.
  // Capital digits are refused, as hexId never writes them.
  if (s.size() < 3 || s.size() > 2 + kHexDigitsPerWindow || s.substr(0, 2) != "0x") return std::nullopt;
  std::uint32_t v = 0;
  for (char c : s.substr(2)) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return std::nullopt;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  // Zero is X's "no window" and can't be a window to put back.
  if (v == 0) return std::nullopt;
  return v;
}

std::optional<std::vector<std::uint32_t>> parseIds(std::string_view s) {
  std::vector<std::uint32_t> ids;
  while (!s.empty()) {
    const auto space = s.find(' ');
    const auto id = parseHexId(s.substr(0, space));
    // Two blanks in a row leave an empty id here, which parseHexId refuses. The count is checked
    // before the id is added, so the 257th fails the list.
    if (!id || ids.size() == kMaxWindowsPerRole) return std::nullopt;
    ids.push_back(*id);
    s = space == std::string_view::npos ? std::string_view() : s.substr(space + 1);
    if (space != std::string_view::npos && s.empty()) return std::nullopt;  // a trailing blank
  }
  if (ids.empty()) return std::nullopt;
  return ids;
}

void appendIds(std::string& out, std::string_view key, const std::vector<std::uint32_t>& ids) {
  // A key without ids must not be written: parseIds refuses an empty list, and with it the note.
  if (ids.empty()) return;
  out += key;
  for (std::uint32_t id : ids) out += " " + hexId(id);
  out += "\n";
}

}  // namespace

std::string FormatHiddenWindows(const HiddenWindowsRecord& r) {
  std::string out(kHeader);
  out += "\n";
  out += std::string(kDisplayKey) + " " + r.display + "\n";
  out += std::string(kPidKey) + " " + std::to_string(r.pid) + "\n";
  out += std::string(kStartKey) + " " + std::to_string(r.startTime) + "\n";
  appendIds(out, kPanelKey, r.panel);
  appendIds(out, kDesktopKey, r.desktop);
  out += kEnd;
  out += "\n";
  return out;
}

std::optional<HiddenWindowsRecord> ParseHiddenWindows(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    if (nl == std::string_view::npos) return std::nullopt;  // every line ends, the last too
    lines.push_back(text.substr(0, nl));
    text.remove_prefix(nl + 1);
  }
  // The end line shows that the note is whole; one cut off between two lines would otherwise pass
  // with windows missing.
  if (lines.size() < 2 || lines.front() != kHeader || lines.back() != kEnd) return std::nullopt;

  HiddenWindowsRecord r;
  // Holds views into `text`, which outlives it; used to refuse repeated keys and to check the
  // required ones.
  std::set<std::string_view> seen;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const auto space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, space), value = line.substr(space + 1);
    if (!seen.insert(key).second) return std::nullopt;
    if (key == kDisplayKey) {
      if (value.empty() || value.find_first_of(" \t\r") != std::string_view::npos) return std::nullopt;
      r.display = std::string(value);
    } else if (key == kPidKey) {
      std::string_view v = value;
      // `v` is a copy that has to be used up: digits followed by anything else, as in "12x",
      // refuse the note. The limit keeps the cast to int in range.
      const auto pid = TakeDecimal(v, INT_MAX);
      if (!pid || !v.empty() || *pid == 0) return std::nullopt;
      r.pid = static_cast<int>(*pid);
    } else if (key == kStartKey) {
      std::string_view v = value;
      const auto start = TakeDecimal(v);
      if (!start || !v.empty()) return std::nullopt;
      r.startTime = *start;
    } else if (key == kPanelKey || key == kDesktopKey) {
      auto ids = parseIds(value);
      if (!ids) return std::nullopt;
      (key == kPanelKey ? r.panel : r.desktop) = std::move(*ids);
    } else {
      return std::nullopt;
    }
  }
  // The panel and desktop lines may be missing, since a role without windows is left out when
  // writing.
  if (!seen.count(kDisplayKey) || !seen.count(kPidKey) || !seen.count(kStartKey)) return std::nullopt;
  return r;
}

std::optional<std::uint64_t> StartTimeFromStat(std::string_view stat) {
  // The command name may hold spaces and parentheses: the fields go on
  // after the last ')'.
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  // Each turn takes one blank and one field. The first turn meets field 3, so the twentieth meets
  // field 22.
  for (int field = 0; field < kStartFieldAfterName; ++field) {
    if (rest.empty() || rest.front() != ' ') return std::nullopt;
    rest.remove_prefix(1);
    const auto end = rest.find(' ');
    // Tested before the check for a following blank, because the wanted field may be the last in
    // the text.
    if (field + 1 == kStartFieldAfterName) {
      std::string_view number = rest.substr(0, end);
      const auto v = TakeDecimal(number);
      if (!v || !number.empty()) return std::nullopt;
      return v;
    }
    // Two blanks in a row or a text that ends too early: the count of fields can't be relied on.
    if (end == 0 || end == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> ProcessStartTime(int pid, const std::string& procRoot) {
  // Nullopt here and for an unreadable stat file reads as "no such writer" in JudgeHiddenWindows,
  // which then answers PutBack for a record of the same display.
  if (pid <= 0) return std::nullopt;
  const auto stat = ReadSmallFile(procRoot + "/" + std::to_string(pid) + "/stat", kMaxStatBytes);
  if (!stat) return std::nullopt;
  return StartTimeFromStat(*stat);
}

RecordVerdict JudgeHiddenWindows(const HiddenWindowsRecord& record, const std::string& display,
                                 std::optional<std::uint64_t> writerStartTime) {
  // Window ids mean something only on the server that gave them.
  if (record.display != display) return RecordVerdict::LeaveAlone;
  // An equal start time means the writer still runs and its windows are its own to show. With 5000
  // in the record and 9000 now, the pid belongs to a later process and the windows are put back.
  if (writerStartTime && *writerStartTime == record.startTime) return RecordVerdict::LeaveAlone;
  return RecordVerdict::PutBack;
}

HiddenWindowsNote ReadHiddenWindows(const std::string& path) {
  HiddenWindowsNote note;
  std::vector<std::uint8_t> bytes;
  const SettingsRead read = ReadSettingsFile(path, kMaxNoteBytes, bytes);
  if (read == SettingsRead::Missing) return note;
  // Set ahead of the checks, so each early return below reports Bad; only a parsed record changes
  // it to Read.
  note.state = HiddenWindowsNote::State::Bad;
  if (read != SettingsRead::Done) {
    note.problem = path + " " + SettingsReadProblem(read);
    return note;
  }
  auto record = ParseHiddenWindows(std::string(bytes.begin(), bytes.end()));
  if (!record) {
    note.problem = path + " is not a note of hidden windows";
    return note;
  }
  note.state = HiddenWindowsNote::State::Read;
  note.record = std::move(*record);
  return note;
}

bool WriteHiddenWindows(const std::string& path, const HiddenWindowsRecord& record, std::string* error) {
  // Done for an empty record too, so that the unlink below doesn't delete a file that isn't a note
  // but leaves it under another name.
  if (ReadHiddenWindows(path).state == HiddenWindowsNote::State::Bad) {
    std::string movedTo;
    if (!MoveAside(path, &movedTo)) {
      *error = "can't move " + path + " aside: " + std::strerror(errno);
      return false;
    }
  }
  if (record.empty()) {
    // A file already gone is success, which is also the case after the move above.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      *error = "can't remove " + path + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  return ReplaceFile(path, FormatHiddenWindows(record), error);
}

// Drops the screen number, so ":0" and ":0.1" both give ":0": the screens of one server share
// their window ids, and JudgeHiddenWindows compares these names as plain text. A name that can't
// be parsed is returned as it is.
std::string DisplayKey(const std::string& displayName) {
  if (displayName.empty()) return displayName;
  char* host = nullptr;
  int number = 0, screen = 0;
  if (!xcb_parse_display(displayName.c_str(), &host, &number, &screen)) return displayName;
  std::string key = std::string(host ? host : "") + ":" + std::to_string(number);
  // xcb_parse_display allocates the host name and leaves it to the caller to free.
  std::free(host);
  return key;
}

}  // namespace lumbra::linuxp
