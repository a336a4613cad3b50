// The note of the desktop's windows this program took off the screen (the
// panel, the desktop window), kept in the runtime directory while they are
// off, so that a later start can put them back if this process was killed
// before it could.
//
// The note is a small text file:
//
//   lumbra hidden-windows 1
//   display :0
//   pid 4242
//   start 123456
//   panel 0x1a00003 0x1a00007
//   desktop 0x1c00002
//   end
//
// "start" is the process's start time (field 22 of /proc/<pid>/stat), so a
// process id the system has given to another process since is not taken for
// the one that wrote the note. The closing "end" line tells a whole note
// from a cut one. Anything else is not a note: it is ignored, and nothing is
// put back from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbra::linuxp {

struct HiddenWindowsRecord {
  std::string display;  // as DisplayKey gives it
  int pid = 0;
  std::uint64_t startTime = 0;
  std::vector<std::uint32_t> panel;
  std::vector<std::uint32_t> desktop;

  bool empty() const { return panel.empty() && desktop.empty(); }
};

std::string FormatHiddenWindows(const HiddenWindowsRecord& record);
// Nullopt for anything that is not a whole, well-formed note.
std::optional<HiddenWindowsRecord> ParseHiddenWindows(std::string_view text);

// The start time in a /proc/<pid>/stat text; nullopt when it isn't one.
std::optional<std::uint64_t> StartTimeFromStat(std::string_view stat);
// The start time of process `pid` read from `procRoot`; nullopt when there
// is no such process (or it can't be read).
std::optional<std::uint64_t> ProcessStartTime(int pid, const std::string& procRoot = "/proc");

// What a start does with a note it finds.
enum class RecordVerdict {
  PutBack,    // the process that wrote it is gone: its windows come back
  LeaveAlone  // it is another display's, or its writer still runs
};
// `writerStartTime`: the start time of the process now running under the
// note's pid (nullopt: none runs).
RecordVerdict JudgeHiddenWindows(const HiddenWindowsRecord& record, const std::string& display,
                                 std::optional<std::uint64_t> writerStartTime);

// The note as found at `path`.
struct HiddenWindowsNote {
  enum class State { Missing, Bad, Read } state = State::Missing;
  HiddenWindowsRecord record;  // when Read
  std::string problem;         // when Bad: what is wrong with it
};
HiddenWindowsNote ReadHiddenWindows(const std::string& path);
// Replaces the note atomically (a private file); an empty record removes
// it. A note that isn't one is moved aside to "<path>.bad" first rather than
// written over. False with the reason in `error`.
bool WriteHiddenWindows(const std::string& path, const HiddenWindowsRecord& record, std::string* error);

// One spelling for one X server: "host:number", without the screen, so that
// ":0" and ":0.0" are the same display. A name that isn't a display name is
// kept as it is.
std::string DisplayKey(const std::string& displayName);

}  // namespace lumbra::linuxp
