// The sampling cycle of the main window, the free-resources probe and the
// interval box, on the simulated machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/core/vcl/sysutils.h"
#include "platform/linux/proc_kernel_tables.h"
#include "platform/sim/sim_machine.h"
#include "probes/resources.h"
#include "tests/shipped_files.h"
#include "tests/temp_tree.h"

namespace lumbra {
namespace {

class Sampling : public ::testing::Test {
 protected:
  // The icon files are looked for in the current directory: here, the
  // simulated machine's files.
  void SetUp() override {
    ShipIconFiles(m.process.files);
    m.facts.memory.totalPhys = 66'596'864;
    m.facts.memory.availPhys = 229'376;
    Application()->Initialize();
    Application()->SetTitle("Lumbra");
    Application()->CreateForm(Form1);
  }
  void TearDown() override { Form1 = nullptr; }

  void Tick() { m.Advance(Form1->Timer1->Interval()); }
  void SetFree(WORD gdi, WORD user, WORD system) {
    m.kernel.gdiFree = gdi;
    m.kernel.userFree = user;
    m.kernel.systemFree = system;
  }

  void Rename(const std::string& from, const std::string& to) {
    auto file = m.process.files.extract(from);
    file.key() = to;
    m.process.files.insert(std::move(file));
  }

  sim::SimMachine m;
};

TEST_F(Sampling, OneTickFillsGaugesHintsAndTooltip) {
  SetFree(80, 45, 10);
  Tick();
  EXPECT_EQ(Form1->Gauge1->Progress(), 20);
  EXPECT_EQ(Form1->Gauge2->Progress(), 55);
  EXPECT_EQ(Form1->Gauge3->Progress(), 90);
  EXPECT_EQ(Form1->Gauge1->Hint(), "GDI Resources Free 80 %");
  EXPECT_EQ(Form1->Gauge2->Hint(), "User Resources Free 45 %");
  EXPECT_EQ(Form1->Gauge3->Hint(), "System Resources Free 10 %");
  EXPECT_EQ(Form1->Gauge4->MaxValue(), 66'596'864);
  EXPECT_EQ(Form1->Gauge4->PercentDone(), 99);
  EXPECT_EQ(Form1->Gauge4->Hint(), "Physical Memory Free 229376 bytes");
  EXPECT_EQ(Form1->Gauge1->ForeColor(), clLime);
  EXPECT_EQ(Form1->Gauge2->ForeColor(), clYellow);
  EXPECT_EQ(Form1->Gauge3->ForeColor(), clRed);
  EXPECT_EQ(Form1->Gauge4->ForeColor(), clBlue);
  EXPECT_EQ(Form1->tic->ToolTip(), "User: 55% GDI: 20% Bytes Sent: 0 Bytes Received: 0");
  // The tooltip write carried the "1.ico" picture to the tray.
  const auto& sent = m.tray.icons.begin()->second;
  EXPECT_EQ(sent.tip, "User: 55% GDI: 20% Bytes Sent: 0 Bytes Received: 0");
  EXPECT_EQ(IconImage(sent.icon), Form1->tic->Icon()->Image());
  // The probe is asked twice per gauge.
  EXPECT_EQ(m.kernel.calls, 6);
}

// The first tick switches the traffic meter on; every tick reads the
// machine's memory again.
TEST_F(Sampling, TicksStartTheMeterAndFollowTheMemory) {
  SetFree(80, 80, 80);
  EXPECT_FALSE(Form1->im->Active());
  Tick();
  EXPECT_TRUE(Form1->im->Active());
  m.facts.memory.totalPhys = 8'589'934'592ull;  // 8 GiB
  m.facts.memory.availPhys = 2'147'483'648ull;
  Tick();
  EXPECT_EQ(Form1->Gauge4->MaxValue(), 8'589'934'592ll);
  EXPECT_EQ(Form1->Gauge4->PercentDone(), 75);
  EXPECT_EQ(Form1->Gauge4->Hint(), "Physical Memory Free 2147483648 bytes");
}

// Each band loads its own picture and no other; a full heap keeps what the
// last band loaded.
TEST_F(Sampling, EachBandLoadsItsOwnPicture) {
  auto picture = [&](const char* file) {
    TIcon icon;
    icon.LoadFromFile(file);
    return icon.Image();
  };
  const QImage red = picture("1.ico"), yellow = picture("2.ico"), lime = picture("3.ico");
  ASSERT_NE(red, yellow);
  ASSERT_NE(red, lime);
  Rename("2.ico", "2.keep");
  Rename("3.ico", "3.keep");
  SetFree(90, 90, 20);  // system 80 % used: red
  Tick();
  EXPECT_TRUE(m.display.messageBoxes.empty());
  EXPECT_EQ(Form1->tic->Icon()->Image(), red);
  Rename("1.ico", "1.keep");
  SetFree(90, 90, 0);  // 100 % used: nothing is loaded
  Tick();
  EXPECT_TRUE(m.display.messageBoxes.empty());
  EXPECT_EQ(Form1->tic->Icon()->Image(), red);
  Rename("2.keep", "2.ico");
  SetFree(90, 90, 50);
  Tick();
  EXPECT_EQ(Form1->tic->Icon()->Image(), yellow);
  Rename("3.keep", "3.ico");
  SetFree(90, 90, 90);
  Tick();
  EXPECT_EQ(Form1->tic->Icon()->Image(), lime);
  EXPECT_TRUE(m.display.messageBoxes.empty());
}

TEST_F(Sampling, BandsAndTheirBoundaries) {
  struct Case {
    WORD used;
    TColor color;  // clNone: unchanged
  };
  const Case cases[] = {{0, clLime}, {32, clLime}, {33, clYellow}, {65, clYellow},
                        {66, clRed}, {99, clRed},  {100, clNone}};
  TColor before = clBlack;  // nothing set yet
  for (const Case& c : cases) {
    SetFree(static_cast<WORD>(100 - c.used), static_cast<WORD>(100 - c.used), static_cast<WORD>(100 - c.used));
    Tick();
    TColor expected = c.color == clNone ? before : c.color;
    EXPECT_EQ(Form1->Gauge1->ForeColor(), expected) << c.used;
    EXPECT_EQ(Form1->Gauge3->ForeColor(), expected) << c.used;
    before = expected;
  }
}

TEST_F(Sampling, FullHeapOnTheFirstTickKeepsBlackAndLoadsNoPicture) {
  QImage stored = Form1->tic->Icon()->Image();
  m.process.files.erase("1.ico");  // would fail if it were read
  m.process.reads.clear();
  SetFree(0, 0, 0);
  Tick();
  EXPECT_TRUE(m.process.reads.empty());
  EXPECT_EQ(Form1->Gauge1->ForeColor(), clBlack);
  EXPECT_EQ(Form1->Gauge3->ForeColor(), clBlack);
  EXPECT_EQ(Form1->tic->Icon()->Image(), stored);
  EXPECT_TRUE(m.display.messageBoxes.empty());
}

TEST_F(Sampling, MissingIconFileFailsOnlyInItsBandAndTheTipStops) {
  m.process.files.erase("2.ico");
  SetFree(90, 90, 50);  // system in the yellow band
  Tick();
  ASSERT_EQ(m.display.messageBoxes.size(), 1u);
  EXPECT_EQ(m.display.messageBoxes[0].text, "Cannot open file 2.ico.");
  EXPECT_EQ(m.display.messageBoxes[0].caption, "Lumbra");
  EXPECT_EQ(Form1->Gauge3->ForeColor(), clYellow);  // set before the load failed
  EXPECT_EQ(Form1->Gauge1->Hint(), "GDI Resources Free 90 %");
  EXPECT_EQ(Form1->tic->ToolTip(), "");  // step 9 never ran
  SetFree(90, 90, 90);                   // lime band: everything works
  Tick();
  EXPECT_EQ(m.display.messageBoxes.size(), 1u);
  EXPECT_EQ(Form1->tic->ToolTip(), "User: 10% GDI: 10% Bytes Sent: 0 Bytes Received: 0");
}

TEST_F(Sampling, InvalidIconFileIsReported) {
  const std::string notAnIcon = "not an icon";
  m.process.files["3.ico"].assign(notAnIcon.begin(), notAnIcon.end());
  SetFree(90, 90, 90);
  Tick();
  ASSERT_EQ(m.display.messageBoxes.size(), 1u);
  EXPECT_EQ(m.display.messageBoxes[0].text, "Icon image is not valid.");
}

// Started from a directory without the pictures, the program's own copies
// serve; a picture in the current directory, even a broken one, comes first.
TEST_F(Sampling, BandPictureFromTheCurrentDirectoryElseTheProgramsOwnCopy) {
  std::map<std::string, std::vector<std::uint8_t>> shipped;
  ShipIconFiles(shipped);
  m.process.programFiles = shipped;
  m.process.files.erase("3.ico");
  SetFree(90, 90, 90);
  Tick();
  EXPECT_TRUE(m.display.messageBoxes.empty());
  EXPECT_FALSE(Form1->tic->Icon()->Image().isNull());
  EXPECT_EQ(Form1->tic->ToolTip(), "User: 10% GDI: 10% Bytes Sent: 0 Bytes Received: 0");

  const std::string notAnIcon = "not an icon";
  m.process.files["3.ico"].assign(notAnIcon.begin(), notAnIcon.end());
  Tick();
  ASSERT_EQ(m.display.messageBoxes.size(), 1u);
  EXPECT_EQ(m.display.messageBoxes[0].text, "Icon image is not valid.");
}

TEST_F(Sampling, ALastingFaultShowsOneReportAtATime) {
  m.process.files.erase("3.ico");
  SetFree(90, 90, 90);
  int seen = 0;
  m.display.onMessageBox = [&](const sim::SimMessageBox&) {
    ++seen;
    m.Advance(1000);  // ten more failing ticks while the user reads it
    return IDOK;
  };
  Tick();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(Application()->ReportsDropped(), 10);
  // Once it is closed, the fault reports again on the next tick.
  Tick();
  EXPECT_EQ(seen, 2);
}

TEST_F(Sampling, ProbeFailuresEndTheTickWithTheirMessages) {
  m.kernel.loaderResult = 31;
  Tick();
  ASSERT_EQ(m.display.messageBoxes.size(), 1u);
  EXPECT_EQ(m.display.messageBoxes[0].text, "Cannot load USER.EXE.");
  EXPECT_EQ(Form1->tic->ToolTip(), "");
  m.kernel.loaderResult = 32;
  m.kernel.procMissing = true;
  Tick();
  ASSERT_EQ(m.display.messageBoxes.size(), 2u);
  EXPECT_EQ(m.display.messageBoxes[1].text, "Cannot get address of GetFreeSystemResources.");
  // The failed load took no reference; the good one was given back before
  // the lookup failed.
  EXPECT_EQ(m.kernel.loads, 2);
  EXPECT_EQ(m.kernel.releases, 1);
}

TEST_F(Sampling, BarAndHintMayComeFromTwoReadings) {
  m.kernel.script = {70, 65};  // GDI bar, then GDI hint
  Tick();
  EXPECT_EQ(Form1->Gauge1->Progress(), 30);
  EXPECT_EQ(Form1->Gauge1->Hint(), "GDI Resources Free 65 %");
}

TEST_F(Sampling, LongTooltipIsCutTo62Characters) {
  Form1->Edit1->SetText("2147483647");
  Form1->Edit2->SetText("2147483640");
  SetFree(45, 45, 90);
  Tick();
  std::string full = "User: 55% GDI: 55% Bytes Sent: 2147483647 Bytes Received: 2147483640";
  EXPECT_EQ(Form1->tic->ToolTip(), full.substr(0, 62));
}

TEST_F(Sampling, SetButtonChangesTheInterval) {
  struct Case {
    const char* text;
    UINT interval;  // 0 with error: unchanged
    bool error;
  };
  const Case cases[] = {{"250", 250, false}, {"  $1F4", 500, false}, {"+40", 40, false}, {"-1", 4294967295u, false},
                        {"0", 0, false},     {"12a", 0, true},       {"", 0, true},      {"2147483648", 0, true},
                        {"100 ", 0, true}};
  Form1->SetClientWidth(389);
  POINT at = Form1->Button1->OriginInForm();
  HWND h = Form1->Handle();
  for (const Case& c : cases) {
    Form1->Timer1->SetInterval(100);
    m.display.messageBoxes.clear();
    Form1->Edit3->SetText(c.text);
    // A real click: errors reach the standard error report.
    HostSendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x + 5, at.y + 5));
    HostSendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 5, at.y + 5));
    if (c.error) {
      ASSERT_EQ(m.display.messageBoxes.size(), 1u) << c.text;
      EXPECT_EQ(m.display.messageBoxes[0].text, std::string("'") + c.text + "' is not a valid integer value.");
      EXPECT_EQ(Form1->Timer1->Interval(), 100u);
    } else {
      EXPECT_TRUE(m.display.messageBoxes.empty()) << c.text;
      EXPECT_EQ(Form1->Timer1->Interval(), c.interval) << c.text;
    }
  }
}

TEST_F(Sampling, SetZeroStopsTheGaugesAndANewValueRestartsThem) {
  Form1->Edit3->SetText("0");
  Form1->Button1Click(nullptr);
  int before = m.kernel.calls;
  m.Advance(5000);
  EXPECT_EQ(m.kernel.calls, before);
  Form1->Edit3->SetText("250");
  Form1->Button1Click(nullptr);
  m.Advance(249);
  EXPECT_EQ(m.kernel.calls, before);
  m.Advance(1);
  EXPECT_EQ(m.kernel.calls, before + 6);
}

TEST(StrToInt, AcceptsWhatTheRunTimeLibraryAccepts) {
  EXPECT_EQ(StrToInt("  -2147483648"), INT32_MIN);
  EXPECT_EQ(StrToInt("2147483647"), INT32_MAX);
  EXPECT_EQ(StrToInt("$7fffffff"), INT32_MAX);
  EXPECT_EQ(StrToInt("007"), 7);
  for (const char* bad : {"-2147483649", "$80000000", "$", "-", " ", "1 2", "\t5", "+$5", "0x10", "1.0"}) {
    try {
      StrToInt(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid integer value");
    }
  }
}

// The kernel tables on fixture /proc trees.
class KernelTablesFixture : public ::testing::Test {
 protected:
  void Write(const std::string& rel, const std::string& text) { dir.write(rel, text); }
  // 250 of 1000 threads, 3000 of 10000 file handles.
  void WriteTables() {
    Write("sys/kernel/threads-max", "1000\n");
    Write("sys/kernel/pid_max", "4000\n");
    Write("loadavg", "0.10 0.20 0.30 2/250 12345\n");
    Write("sys/fs/file-nr", "3000\t0\t10000\n");
  }
  // The free share of the task table, asked as the probe asks.
  static WORD UserFree(linuxp::ProcKernelTables& t) {
    return t.call(t.procAddress(0x1000, "GetFreeSystemResources"), 2);
  }
  TempTree dir{"kernel"};
};

TEST_F(KernelTablesFixture, FiguresFromTheTaskAndFileTables) {
  WriteTables();
  linuxp::ProcKernelTables t(dir.path().string());
  LONG inst = t.loadModule("user.exe");
  ASSERT_GE(inst, 32);
  DWORD proc = t.procAddress(inst, "GetFreeSystemResources");
  ASSERT_NE(proc, 0u);
  EXPECT_EQ(t.call(proc, 2), 75);  // 250 of 1000 threads
  EXPECT_EQ(t.call(proc, 1), 70);  // 3000 of 10000 handles
  EXPECT_EQ(t.call(proc, 0), 70);  // the lower
}

// One reading answers the questions asked right after it (the six of a
// tick); after the sharing time a question reads the tables again.
TEST_F(KernelTablesFixture, OneReadingServesTheQuestionsOfATick) {
  WriteTables();
  constexpr std::uint64_t kHour = 3'600'000'000'000ull;
  linuxp::ProcKernelTables shared(dir.path().string(), kHour);
  linuxp::ProcKernelTables fresh(dir.path().string(), 0);
  for (auto* t : {&shared, &fresh}) ASSERT_NE(t->procAddress(t->loadModule("user.exe"), "GetFreeSystemResources"), 0u);
  Write("loadavg", "0.10 0.20 0.30 2/500 12345\n");
  EXPECT_EQ(UserFree(shared), 75);
  EXPECT_EQ(UserFree(fresh), 50);
  // A failed reading is never shared.
  Write("loadavg", "garbage\n");
  EXPECT_EQ(fresh.procAddress(0x1000, "GetFreeSystemResources"), 0u);
  Write("loadavg", "0.10 0.20 0.30 2/100 12345\n");
  EXPECT_EQ(UserFree(fresh), 90);
  // The table's size stands for a while (a second by default).
  Write("sys/kernel/threads-max", "500\n");
  linuxp::ProcKernelTables limitsFresh(dir.path().string(), 0, 0);
  EXPECT_EQ(UserFree(fresh), 90);
  EXPECT_EQ(UserFree(limitsFresh), 80);
  Write("sys/kernel/threads-max", "400\n");
  EXPECT_EQ(UserFree(limitsFresh), 75);
}

TEST_F(KernelTablesFixture, UnreachableOrGarbledTablesFailAsTheProbeExpects) {
  linuxp::ProcKernelTables missing((dir.path() / "nowhere").string());
  EXPECT_LT(missing.loadModule("user.exe"), 32);
  WriteTables();
  Write("sys/kernel/threads-max", "many\n");
  linuxp::ProcKernelTables garbled(dir.path().string());
  LONG inst = garbled.loadModule("user.exe");
  ASSERT_GE(inst, 32);
  EXPECT_EQ(garbled.procAddress(inst, "GetFreeSystemResources"), 0u);
  Write("sys/kernel/threads-max", "1000\n");
  Write("loadavg", "0.10 0.20 0.30\n");  // no task counts
  EXPECT_EQ(garbled.procAddress(inst, "GetFreeSystemResources"), 0u);
}

// Limits up to the largest the kernel reports (systemd sets file-max to
// LONG_MAX); shares that don't divide evenly are rounded down.
TEST_F(KernelTablesFixture, FreeShareForEveryLimit) {
  constexpr unsigned long long kLongMax = 9223372036854775807ull;
  constexpr unsigned long long k2To62 = 1ull << 62;
  struct Case {
    unsigned long long used, limit;
    WORD free;
  } cases[] = {
      {5, 0, 0},
      {0, 1000, 100},
      {1000, 1000, 0},
      {1200, 1000, 0},
      {1, 3, 66},  // 66.67
      {2, 3, 33},  // 33.33
      {1, 7, 85},  // 85.71
      {876, k2To62, 99},
      {k2To62 / 3, k2To62, 66},
      {876, kLongMax, 99},
      {0, kLongMax, 100},
      {kLongMax, kLongMax, 0},
      {kLongMax / 2, kLongMax, 50},
      {kLongMax - 1, kLongMax, 0},
      {876, ~0ull, 99},
  };
  for (const Case& c : cases)
    EXPECT_EQ(linuxp::ProcKernelTables::FreePercent(c.used, c.limit), c.free) << c.used << " of " << c.limit;

  // The whole road from a systemd machine's file-nr to the three figures.
  WriteTables();
  Write("sys/fs/file-nr", "876\t0\t9223372036854775807\n");
  Write("loadavg", "0.10 0.20 0.30 2/333 12345\n");
  linuxp::ProcKernelTables t(dir.path().string());
  DWORD proc = t.procAddress(t.loadModule("user.exe"), "GetFreeSystemResources");
  ASSERT_NE(proc, 0u);
  EXPECT_EQ(t.call(proc, 1), 99);
  EXPECT_EQ(t.call(proc, 2), 66);  // 667 of 1000 free
  EXPECT_EQ(t.call(proc, 0), 66);
}

}  // namespace
}  // namespace lumbra
