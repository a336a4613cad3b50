// The note of the desktop windows the program took off the screen: its
// text, the judgement of whether its writer still runs, and the file in the
// runtime directory. The X11 provider without a display does nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/hidden_windows_record.h"
#include "platform/linux/x11_shell_windows.h"
#include "tests/temp_tree.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;
using linuxp::HiddenWindowsNote;
using linuxp::HiddenWindowsRecord;
using linuxp::RecordVerdict;

// These tests drive the note through four stages: text, the judgement of its writer, the file on
// disk, and the shell object that would act on it. sample() and kSampleText are the same note as a
// record and as bytes, and the other tests derive their records and damaged texts from that pair.
// Parsing is all or nothing, and the writer counts as running only while its process id still has
// the start time in the note. The file tests each work in their own temporary directory, where an
// empty record means no file at all. The last test checks that without an X11 connection the note
// is left untouched.
HiddenWindowsRecord sample() {
  HiddenWindowsRecord r;
  r.display = ":57";
  r.pid = 4242;
  r.startTime = 123456;
  r.panel = {0x1a00003, 0x1a00007};
  r.desktop = {0x1c00002};
  return r;
}

// This must stay byte for byte what formatting sample() gives: process id and start time in
// decimal, window ids in lower-case hex with 0x, and a closing "end" line. The file tests also cut
// it at 40 bytes, which falls right after "pid ", before the number.
const char* const kSampleText =
    "lumbra hidden-windows 1\n"
    "display :57\n"
    "pid 4242\n"
    "start 123456\n"
    "panel 0x1a00003 0x1a00007\n"
    "desktop 0x1c00002\n"
    "end\n";

// Uses EXPECT rather than ASSERT, so one run reports every field that differs. A field added to
// the record must be added here too, or the round trips would pass without checking it.
void expectSame(const HiddenWindowsRecord& a, const HiddenWindowsRecord& b) {
  EXPECT_EQ(a.display, b.display);
  EXPECT_EQ(a.pid, b.pid);
  EXPECT_EQ(a.startTime, b.startTime);
  EXPECT_EQ(a.panel, b.panel);
  EXPECT_EQ(a.desktop, b.desktop);
}

// A /proc/<pid>/stat line whose start time (field 22) is `start`.
std::string statLine(int pid, const std::string& name, std::uint64_t start) {
  std::ostringstream s;
  s << pid << " (" << name << ") S";
  // The state letter is field 3, so the filler starts at 4, and each filler is its own field
  // number. A reader that is off by one then returns 21 instead of the start time, which shows the
  // slip at once.
  for (int field = 4; field <= 21; ++field) s << " " << field;
  s << " " << start << " 3133440 408 18446744073709551615 0\n";
  return s.str();
}

// ---------------------------------------------------------------- the text

TEST(HiddenWindowsNote, WritesAndReadsBackTheSameNote) {
  EXPECT_EQ(linuxp::FormatHiddenWindows(sample()), kSampleText);
  const auto parsed = linuxp::ParseHiddenWindows(kSampleText);
  ASSERT_TRUE(parsed);
  expectSame(*parsed, sample());

  // One list empty and the other holding the largest 32-bit id. A bare "panel" line is refused by
  // the parser, so an empty list has to be left out of the text for this round trip to work.
  HiddenWindowsRecord panelOnly = sample();
  panelOnly.desktop.clear();
  panelOnly.panel = {0xffffffff};
  const auto back = linuxp::ParseHiddenWindows(linuxp::FormatHiddenWindows(panelOnly));
  ASSERT_TRUE(back);
  expectSame(*back, panelOnly);
}

TEST(HiddenWindowsNote, AnythingButAWholeNoteIsNone) {
  const std::string whole = kSampleText;
  // The cases cover format version, line endings, required and repeated fields, unknown names and
  // number ranges. Window ids must be nonzero, prefixed with 0x and separated by exactly one
  // space: 0x100000000 is one past 32 bits, and 26214403 is refused for lacking the prefix.
  const char* const bad[] = {
      "",
      "\n",
      "garbage\x01\xff\n",
      "lumbra hidden-windows 2\ndisplay :57\npid 4242\nstart 1\nend\n",  // another format
      "lumbra hidden-windows 1\ndisplay :57\npid 4242\nstart 1\n",        // no end: cut short
      "lumbra hidden-windows 1\ndisplay :57\npid 4242\nstart 1\nend",     // last line not ended
      "lumbra hidden-windows 1\npid 4242\nstart 1\nend\n",                // no display
      "lumbra hidden-windows 1\ndisplay :57\nstart 1\nend\n",             // no pid
      "lumbra hidden-windows 1\ndisplay :57\npid 4242\nend\n",            // no start
      "lumbra hidden-windows 1\ndisplay :57\npid 0\nstart 1\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid -1\nstart 1\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 99999999999\nstart 1\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42x\nstart 1\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42\nstart 99999999999999999999999\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42\npid 43\nstart 1\nend\n",  // twice
      "lumbra hidden-windows 1\ndisplay \npid 42\nstart 1\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42\nstart 1\nwindows 0x1\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42\nstart 1\npanel\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42\nstart 1\npanel \nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42\nstart 1\npanel 0x0\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42\nstart 1\npanel 0x1a0000\xff\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42\nstart 1\npanel 0x1a00003 \nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42\nstart 1\npanel 0x1a00003  0x2\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42\nstart 1\npanel 0x100000000\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42\nstart 1\npanel 26214403\nend\n",
      "lumbra hidden-windows 1\ndisplay :57\npid 42\nstart 1\nend\nend\n",
      "lumbra hidden-windows 1\r\ndisplay :57\r\npid 42\r\nstart 1\r\nend\r\n",
  };
  for (const char* text : bad) EXPECT_FALSE(linuxp::ParseHiddenWindows(text)) << text;
  // Every cut of a whole note, however short, is no note.
  for (std::size_t n = 0; n < whole.size(); ++n)
    EXPECT_FALSE(linuxp::ParseHiddenWindows(whole.substr(0, n))) << "cut at " << n;
  // The decimal digits of i are read as hex, so 10 becomes 0x10, or 16. The ids are still
  // distinct, nonzero and well formed up to 0x257, which leaves the count of 257 as the only
  // reason to refuse the note.
  std::string many = "lumbra hidden-windows 1\ndisplay :57\npid 42\nstart 1\npanel";
  for (int i = 1; i <= 257; ++i) many += " 0x" + std::to_string(i);
  EXPECT_FALSE(linuxp::ParseHiddenWindows(many + "\nend\n")) << "more windows than a desktop has";
}

// ---------------------------------------------------------------- its writer

TEST(HiddenWindowsNote, StartTimeIsField22AfterTheCommandName) {
  // The name must end at the last closing parenthesis of the line. In the second case, counting
  // from the first one would make "b" field 3 and put the filler 17 in field 22, where 77 is
  // expected.
  EXPECT_EQ(linuxp::StartTimeFromStat(statLine(9075, "cat", 53406)), 53406u);
  // A command name may hold spaces and parentheses of its own.
  EXPECT_EQ(linuxp::StartTimeFromStat(statLine(9075, "a) b (c) S 1 2", 77)), 77u);
  // No start time comes from an empty line, from one with too few fields, from one without
  // parentheses, from "x7" in field 22, or from a doubled space, which is not skipped as if it
  // were one separator.
  EXPECT_FALSE(linuxp::StartTimeFromStat(""));
  EXPECT_FALSE(linuxp::StartTimeFromStat("9075 (cat) R 9073 9073"));
  EXPECT_FALSE(linuxp::StartTimeFromStat("9075 cat R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21"));
  EXPECT_FALSE(linuxp::StartTimeFromStat("9075 (cat) R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x7 20"));
  EXPECT_FALSE(linuxp::StartTimeFromStat("9075 (cat) R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17  18 19 20"));
  // This process, read from the real /proc, has one.
  EXPECT_TRUE(linuxp::ProcessStartTime(static_cast<int>(getpid())));
}

TEST(HiddenWindowsNote, PutBackOnlyWhenItsWriterIsGoneFromThisDisplay) {
  // A directory laid out like /proc, passed as the root, fixes which processes exist. 7373 has no
  // entry and so stands for a writer that has ended.
  TempTree proc{"proc"};
  proc.write("4242/stat", statLine(4242, "lumbra", 123456));  // the writer, still running
  proc.write("5151/stat", statLine(5151, "bash", 999999));    // its id, given to another process since
  proc.write("6161/stat", "garbage");
  const std::string root = proc.path().string();

  struct Case {
    const char* what;
    int pid;
    const char* display;
    RecordVerdict verdict;
  };
  // The start time in the note is 123456. Process 5151 started at 999999, so it can't be the
  // writer, and an unreadable stat counts as a writer that is gone. A different display gives
  // LeaveAlone whatever the writer's state, since the window ids mean something only on their own
  // display.
  const Case cases[] = {
      {"writer still runs", 4242, ":57", RecordVerdict::LeaveAlone},
      {"writer gone", 7373, ":57", RecordVerdict::PutBack},
      {"its id now another process's", 5151, ":57", RecordVerdict::PutBack},
      {"its id's process unreadable", 6161, ":57", RecordVerdict::PutBack},
      {"another display, writer gone", 7373, ":0", RecordVerdict::LeaveAlone},
      {"another display, writer runs", 4242, ":0", RecordVerdict::LeaveAlone},
  };
  for (const Case& c : cases) {
    HiddenWindowsRecord r = sample();
    r.pid = c.pid;
    EXPECT_EQ(linuxp::JudgeHiddenWindows(r, c.display, linuxp::ProcessStartTime(c.pid, root)), c.verdict) << c.what;
  }
}

TEST(HiddenWindowsNote, OneSpellingForOneDisplay) {
  // The screen number after the dot is dropped, so ":57.1" and ":57" compare equal. The host part
  // stays, because "localhost:10" and ":10" count as different displays. Text that is not a
  // display name comes back unchanged.
  EXPECT_EQ(linuxp::DisplayKey(":0"), ":0");
  EXPECT_EQ(linuxp::DisplayKey(":0.0"), ":0");
  EXPECT_EQ(linuxp::DisplayKey(":57.1"), ":57");
  EXPECT_EQ(linuxp::DisplayKey("localhost:10.0"), "localhost:10");
  EXPECT_NE(linuxp::DisplayKey("localhost:10"), linuxp::DisplayKey(":10"));
  EXPECT_EQ(linuxp::DisplayKey(""), "");
  EXPECT_EQ(linuxp::DisplayKey("not a display"), "not a display");
}

// ---------------------------------------------------------------- the file

class HiddenWindowsFile : public ::testing::Test {
 protected:
  std::string path() const { return (dir / "hidden-windows").string(); }
  TempTree dir{"hidden"};
};

TEST_F(HiddenWindowsFile, WrittenPrivatelyReadBackAndRemovedWhenEmpty) {
  EXPECT_EQ(linuxp::ReadHiddenWindows(path()).state, HiddenWindowsNote::State::Missing);
  std::string error;
  ASSERT_TRUE(linuxp::WriteHiddenWindows(path(), sample(), &error)) << error;
  // The word struct is needed because the function stat has the same name.
  struct stat st {};
  ASSERT_EQ(stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const HiddenWindowsNote note = linuxp::ReadHiddenWindows(path());
  ASSERT_EQ(note.state, HiddenWindowsNote::State::Read);
  expectSame(note.record, sample());

  // Writing again replaces the whole note: the panel ids of the first write must not survive in
  // the second.
  HiddenWindowsRecord fewer = sample();
  fewer.panel.clear();
  ASSERT_TRUE(linuxp::WriteHiddenWindows(path(), fewer, &error)) << error;
  expectSame(linuxp::ReadHiddenWindows(path()).record, fewer);

  ASSERT_TRUE(linuxp::WriteHiddenWindows(path(), HiddenWindowsRecord{}, &error)) << error;
  EXPECT_FALSE(fs::exists(path()));
  // An iterator equal to the end iterator means the directory is empty, so neither the note nor
  // anything used while writing it remains.
  EXPECT_EQ(fs::directory_iterator(dir.path()), fs::directory_iterator()) << "no temporary file is left";
  // Removing a note that isn't there is no error.
  EXPECT_TRUE(linuxp::WriteHiddenWindows(path(), HiddenWindowsRecord{}, &error)) << error;
}

TEST_F(HiddenWindowsFile, ABadNoteIsReportedAndMovedAsideBeforeItIsWrittenOver) {
  dir.write("hidden-windows", std::string(kSampleText).substr(0, 40));
  const HiddenWindowsNote note = linuxp::ReadHiddenWindows(path());
  EXPECT_EQ(note.state, HiddenWindowsNote::State::Bad);
  EXPECT_NE(note.problem.find(path()), std::string::npos) << note.problem;

  // A separate name, so that the cut note at path() is still in place for the write below.
  dir.write("huge", std::string(70 * 1024, 'x'));
  EXPECT_EQ(linuxp::ReadHiddenWindows((dir / "huge").string()).state, HiddenWindowsNote::State::Bad);

  std::string error;
  ASSERT_TRUE(linuxp::WriteHiddenWindows(path(), sample(), &error)) << error;
  EXPECT_EQ(linuxp::ReadHiddenWindows(path()).state, HiddenWindowsNote::State::Read);
  // The old bytes must survive unchanged under the added ".bad" suffix. The extra parentheses
  // around the first iterator keep the next line from being parsed as a function declaration.
  std::ifstream aside(path() + ".bad");
  std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, std::string(kSampleText).substr(0, 40));
}

TEST_F(HiddenWindowsFile, AFailedWriteSaysWhy) {
  std::string error;
  // The parent directory does not exist and the write does not create it; the error text has to
  // name the path that failed.
  EXPECT_FALSE(linuxp::WriteHiddenWindows((dir / "missing/hidden-windows").string(), sample(), &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// ---------------------------------------------------------------- no display

TEST_F(HiddenWindowsFile, WithoutADisplayNothingIsPresentAndNothingHappens) {
  // A note of a writer long gone: without a display it is not acted on.
  HiddenWindowsRecord orphan = sample();
  // Far above the highest process id Linux hands out, so no running process can match. With the
  // display also equal to the one given below, only the missing connection keeps this note from
  // being put back.
  orphan.pid = 0x7ffffffe;
  std::string error;
  ASSERT_TRUE(linuxp::WriteHiddenWindows(path(), orphan, &error)) << error;

  linuxp::X11ShellWindows shell(nullptr, ":57", path());
  for (ShellRole role : {ShellRole::Panel, ShellRole::Desktop}) {
    EXPECT_FALSE(shell.present(role));
    EXPECT_FALSE(shell.shown(role));
    EXPECT_FALSE(shell.setShown(role, false));
    EXPECT_FALSE(shell.setShown(role, true));
  }
  // The setShown calls that returned false must not have rewritten or removed the note either.
  expectSame(linuxp::ReadHiddenWindows(path()).record, orphan);
  // The offscreen platform the tests run on has no X11 connection either.
  auto fromApp = linuxp::X11ShellWindows::ForApplication();
  // ForApplication gives an object even without a connection, so callers can use it without a null
  // check.
  EXPECT_FALSE(fromApp->present(ShellRole::Panel));
  EXPECT_FALSE(fromApp->setShown(ShellRole::Panel, false));
}

}  // namespace
}  // namespace lumbra
