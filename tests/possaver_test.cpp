// The position saver on the simulated machine: where its file lives, what it
// reads into the form, what it writes, and how a failed write stops it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/vcl/exceptions.h"
#include "platform/core/vcl/forms.h"
#include "platform/sim/sim_machine.h"
#include "shell/PosSaver.h"

namespace lumbra {
namespace {

// Drives a TPosSaver against files, directories and monitors that exist only in memory. The
// fixture builds a form with known bounds and a saver owned by it; a test then plants file text or
// changes the machine, calls LoadPosition or SavePosition, and compares the form's bounds or the
// file's exact text. The form is the state shared by both calls: loading changes it, saving writes
// out whatever it holds at that moment. Tests that change the machine do so before asking the
// saver for anything, since its answers depend on the machine's state at the call.
constexpr const char* kProgramDir = "/opt/lumbra/";
constexpr const char* kIniPath = "/opt/lumbra/lumbra.ini";

// Fields run top, left, width, height, the order of the keys in the file, whereas SetBounds takes
// left before top. Swapping the first two in an expected value compiles without complaint.
struct Bounds {
  int top, left, width, height;
  bool operator==(const Bounds&) const = default;
};

// GoogleTest picks this up to print both sides of a failed comparison in words.
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
  return os << "top " << b.top << " left " << b.left << " width " << b.width << " height " << b.height;
}

class PosSaverTest : public ::testing::Test {
 protected:
  PosSaverTest() {
    m.process.program = std::string(kProgramDir) + "lumbra";
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(kStart.left, kStart.top, kStart.width, kStart.height);
    pos = new TPosSaver(form.get());
    pos->SetIniName("lumbra.ini");
  }
  Bounds Now() const { return {form->Top(), form->Left(), form->Width(), form->Height()}; }
  // Plants a file on the simulated machine, replacing any earlier text at that path.
  void File(const std::string& path, const std::string& text) { m.process.files[path].assign(text.begin(), text.end()); }
  std::string File(const std::string& path) const {
    auto it = m.process.files.find(path);
    return it == m.process.files.end() ? "<none>" : std::string(it->second.begin(), it->second.end());
  }

  static constexpr Bounds kStart{40, -4, 160, 290};
  // Declared before the form, so that it is destroyed after the form and the saver the form owns.
  sim::SimMachine m;
  std::unique_ptr<TForm> form;
  TPosSaver* pos = nullptr;  // owned by the form
};

TEST_F(PosSaverTest, WithNoFileLoadingLeavesTheFormAndSavingWritesTheFourKeysInOrder) {
  EXPECT_EQ(pos->PositionFilePath(), kIniPath);
  pos->LoadPosition();
  EXPECT_EQ(Now(), kStart);
  pos->SavePosition();
  EXPECT_EQ(File(kIniPath), "[TPosSave]\nTop=40\nLeft=-4\nWidth=160\nHeight=290\n");

  // Moves the form away first, so that getting kStart back proves the values came from the file.
  form->SetBounds(0, 0, 100, 100);
  pos->LoadPosition();
  EXPECT_EQ(Now(), kStart);
}

// Each key stands alone: a bad one leaves that bound as it was and the others still apply. Hex is
// taken with 0x, 0X or $, so $B4 gives 180, and section and key names match in any case. Refused
// are a bare 0x, an empty value, trailing letters as in 12x, and 2147483648, one more than a
// signed 32-bit integer holds.
TEST_F(PosSaverTest, EachValueIsAppliedWhenItIsANumber) {
  const struct Case {
    const char* file;
    Bounds expected;
  } cases[] = {
      {"[TPosSave]\nTop=12\nLeft=34\nWidth=abc\nHeight=300\n", {12, 34, kStart.width, 300}},
      {"[TPosSave]\nTop=0x20\nLeft=$10\n", {32, 16, kStart.width, kStart.height}},
      {"[tpossave]\ntop=-8\nLEFT=0X1f\nwidth = $B4 \n", {-8, 31, 180, kStart.height}},
      {"[TPosSave]\nLeft=0x\nTop=0\n", {0, kStart.left, kStart.width, kStart.height}},
      {"[TPosSave]\nTop=2147483648\nLeft=+5\nWidth=\nHeight=12x\n", {kStart.top, 5, kStart.width, kStart.height}},
      {"[Other]\nTop=1\n", kStart},
  };
  for (const Case& c : cases) {
    // A refused value keeps what the form already has, so without this reset a case would inherit
    // bounds from the one before.
    form->SetBounds(kStart.left, kStart.top, kStart.width, kStart.height);
    File(kIniPath, c.file);
    pos->LoadPosition();
    EXPECT_EQ(Now(), c.expected) << c.file;
  }
}

// A place written under another session, with a monitor since unplugged or
// at a larger resolution comes back onto the nearest screen's work area; a
// place whose top band can still be grabbed stays exactly as saved.
TEST_F(PosSaverTest, APlaceOffEveryScreenComesBackOntoTheNearestWorkArea) {
  // The first rectangle is the whole screen, the second its work area. Places are judged by the
  // second: a top of 745 is on the 768-line screen but below 740, so the form moves up to 740 -
  // 290 = 450.
  const HostMonitor primary{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 740}};  // a panel along the bottom
  const HostMonitor second{RECT{1024, 0, 2304, 1024}, RECT{1024, 0, 2304, 1024}};
  // The form stays 160 by 290. Off to the right it lands at 1024 - 160 = 864, or at 2304 - 160 =
  // 2144 with the second monitor. A left of -140 leaves 20 pixels showing and is moved, while 992
  // leaves 32 and is kept.
  const struct Case {
    const char* name;
    std::vector<HostMonitor> monitors;
    int top, left;
    int expectedTop, expectedLeft;
  } cases[] = {
      {"on screen", {primary}, 100, 200, 100, 200},
      {"partly off, band still grabbed", {primary}, -8, -100, -8, -100},
      {"band just inside the right edge", {primary}, 720, 992, 720, 992},
      {"off to the right", {primary}, 100, 3000, 100, 864},
      {"off to the left", {primary}, 100, -500, 100, 0},
      {"band too little on the left", {primary}, 100, -140, 100, 0},
      {"below", {primary}, 2000, 300, 450, 300},
      {"band under the panel", {primary}, 745, 300, 450, 300},
      {"above", {primary}, -200, 300, 0, 300},
      {"on the second monitor", {primary, second}, 500, 1500, 500, 1500},
      {"second monitor unplugged", {primary}, 500, 1500, 450, 864},
      {"off beyond the second monitor", {primary, second}, 100, 2600, 100, 2144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.display.attached = c.monitors;
    form->SetBounds(kStart.left, kStart.top, kStart.width, kStart.height);
    File(kIniPath, "[TPosSave]\nTop=" + std::to_string(c.top) + "\nLeft=" + std::to_string(c.left) + "\n");
    pos->LoadPosition();
    EXPECT_EQ(Now(), (Bounds{c.expectedTop, c.expectedLeft, kStart.width, kStart.height}));
  }
}

TEST_F(PosSaverTest, ADamagedFileGivesNothingAndIsMovedAsideAtTheSave) {
  // The length is given because the text holds a null byte, at which a plain C string would end.
  const std::string damaged("[TPosSave]\nTop=1\0\n", 18);
  File(kIniPath, damaged);
  pos->LoadPosition();
  // Top=1 comes before the null byte and still isn't applied: the file is refused as a whole.
  EXPECT_EQ(Now(), kStart);
  // Keeps what the save prints out of the test's output; the text is dropped, not checked.
  testing::internal::CaptureStderr();
  pos->SavePosition();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(File(std::string(kIniPath) + ".bad"), damaged);
  EXPECT_EQ(File(kIniPath), "[TPosSave]\nTop=40\nLeft=-4\nWidth=160\nHeight=290\n");
}

TEST_F(PosSaverTest, SavingKeepsWhatItDoesNotUse) {
  File(kIniPath, "; mine\n[Other]\nTop=1\n\n[TPosSave]\nLeft=9\nColour=red\n\n[Last]\nx=y\n");
  pos->SavePosition();
  // Left is changed where it stands, while the missing keys are added at the end of their own
  // section, before the blank line. Top=1 under [Other] is not taken for the saver's key.
  EXPECT_EQ(File(kIniPath),
            "; mine\n[Other]\nTop=1\n\n[TPosSave]\nLeft=-4\nColour=red\nTop=40\nWidth=160\nHeight=290\n\n"
            "[Last]\nx=y\n");
}

TEST_F(PosSaverTest, WithoutANameTheFileIsTheProgramsDirectory) {
  pos->SetIniName("");
  EXPECT_EQ(pos->PositionFilePath(), kProgramDir);
  pos->LoadPosition();
  EXPECT_EQ(Now(), kStart);
  try {
    pos->SavePosition();
    // FAIL returns from the test, so a save that doesn't raise is reported here.
    FAIL() << "saved";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to /opt/lumbra/");
  }
}

// Where the user can't write beside the program, the file is theirs.
TEST_F(PosSaverTest, AnUnwritableProgramDirectoryPutsTheFileInTheUsersConfiguration) {
  // The name was set while the directory was still writable, so the path has to be worked out when
  // asked for, not when named.
  m.process.readOnlyDirectories.insert(kProgramDir);
  const std::string own = m.process.configDirectory + "lumbra.ini";
  EXPECT_EQ(pos->PositionFilePath(), own);
  File(own, "[TPosSave]\nTop=300\n");
  // A decoy with a different Top: 300 on the form shows which file was read, and the 5 still there
  // at the end shows that the save left this one alone.
  File(kIniPath, "[TPosSave]\nTop=5\n");
  pos->LoadPosition();
  EXPECT_EQ(form->Top(), 300);
  pos->SavePosition();
  EXPECT_EQ(File(own), "[TPosSave]\nTop=300\nLeft=-4\nWidth=160\nHeight=290\n");
  EXPECT_EQ(File(kIniPath), "[TPosSave]\nTop=5\n");
}

// An installed copy's directory is the system's: root may write there, but
// its file is root's own all the same.
TEST_F(PosSaverTest, AnInstalledCopyPutsTheFileInTheUsersConfigurationEvenWhereItMayWrite) {
  m.process.program = "/usr/bin/lumbra";
  const std::string own = m.process.configDirectory + "lumbra.ini";
  EXPECT_EQ(pos->PositionFilePath(), own);
  pos->SavePosition();
  EXPECT_EQ(File(own), "[TPosSave]\nTop=40\nLeft=-4\nWidth=160\nHeight=290\n");
  EXPECT_EQ(File("/usr/bin/lumbra.ini"), "<none>");
}

TEST_F(PosSaverTest, AFailedWriteRaisesAndStopsTheSave) {
  // With both places closed the path still falls to the user's configuration, which is the one the
  // message names.
  m.process.readOnlyDirectories = {kProgramDir, m.process.configDirectory};
  // Forgets earlier reads, so that the count below covers this save alone.
  m.process.reads.clear();
  try {
    pos->SavePosition();
    FAIL() << "saved";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + m.process.configDirectory + "lumbra.ini");
  }
  EXPECT_EQ(m.process.reads.size(), 1u);  // Left, Width and Height not tried
  EXPECT_TRUE(m.process.replaces.empty());
}

TEST_F(PosSaverTest, AnOwnerThatIsNotAFormIsAnInvalidTypecast) {
  TComponent notAForm(nullptr);
  TPosSaver* other = new TPosSaver(&notAForm);
  // Having no owner at all has to fail in the same way as having one of the wrong class.
  TPosSaver orphan(nullptr);
  m.process.reads.clear();
  for (TPosSaver* p : {other, &orphan}) {
    p->SetIniName("lumbra.ini");
    EXPECT_THROW(p->LoadPosition(), EInvalidCast);
    try {
      p->SavePosition();
      FAIL() << "saved";
    } catch (const EInvalidCast& e) {
      EXPECT_EQ(e.Message(), "Invalid class typecast");
    }
  }
  // The owner is checked before the file is touched, so neither call got as far as a read.
  EXPECT_TRUE(m.process.reads.empty());
}

}  // namespace
}  // namespace lumbra
