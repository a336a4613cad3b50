// The main window on the simulated machine: the start sequence, the stored
// layout, FormCreate's first steps and the end of the program.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "app/Unit1.h"
#include "app/lumbra98.h"
#include "platform/core/gdi/graphics.h"
#include "platform/core/gdi/resources.h"
#include "platform/core/kernel/sysapi.h"
#include "platform/core/user/shellapi.h"
#include "platform/core/user/windows.h"
#include "platform/sim/sim_machine.h"
#include "tests/shipped_files.h"

namespace lumbra {
namespace {

class MainForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ShipIconFiles(m.process.files);
    m.facts.memory.totalPhys = 66'596'864;
    m.facts.versionInfo = VersionFacts{VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0x040A0457u, ""};  // build 1111
    m.machine.putString("Software\\Microsoft\\Windows\\CurrentVersion", "RegisteredOwner", "Ada Lovelace");
    m.machine.putString("Software\\Microsoft\\Windows\\CurrentVersion", "RegisteredOrganization", "Analytical");
    m.machine.putString("Software\\Microsoft\\Windows\\CurrentVersion", "ProductID", "12345-OEM-0001234-56789");
  }
  void TearDown() override { Form1 = nullptr; }

  void Create() {
    Application()->Initialize();
    Application()->CreateForm(Form1);
  }

  sim::SimMachine m;
};

TEST_F(MainForm, StartsNarrowAtTheTopLeftWithItsCaption) {
  Create();
  HWND h = Form1->Handle();
  const auto& w = m.display.windows[h];
  EXPECT_EQ(w.caption, "Lumbra");
  EXPECT_EQ(w.clientWidth, 146);
  EXPECT_EQ(w.clientHeight, 252);
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(w.top, 0);
  EXPECT_EQ(Form1->BorderStyle(), TBorderStyle::bsSingle);
  EXPECT_TRUE(Form1->KeyPreview());
  EXPECT_EQ(Application()->HelpFile(), "");  // set by the start sequence, not the form
  // The information panel starts at x = 148: hidden while narrow.
  EXPECT_EQ(Form1->Panel12->OriginInForm().x, 148);
}

TEST_F(MainForm, InformationPanelShowsWhatWasReadAtCreation) {
  Create();
  EXPECT_EQ(Form1->Label9->Caption(), " Ada Lovelace");
  EXPECT_EQ(Form1->Label10->Caption(), " Analytical");
  EXPECT_EQ(Form1->Label11->Caption(), " Intel Pentium");
  EXPECT_EQ(Form1->Label12->Caption(), " 65 Megabytes");
  EXPECT_EQ(Form1->Label13->Caption(), " Windows 95 v4.0 build-1111");
  EXPECT_EQ(Form1->Label14->Caption(), " 12345-OEM-0001234-56789");
  // Made once: a later change shows only after a restart.
  m.machine.putString("Software\\Microsoft\\Windows\\CurrentVersion", "RegisteredOwner", "Grace Hopper");
  Form1->info->Refresh();
  EXPECT_EQ(Form1->info->RegisteredOwner(), "Grace Hopper");
  EXPECT_EQ(Form1->Label9->Caption(), " Ada Lovelace");
}

// A registration value of the wrong type fails the first reading during
// start-up: the standard error report says so and the window is built with
// the texts read before it.
TEST_F(MainForm, ABadRegistrationValueAtStartIsReportedAndTheWindowComesUp) {
  m.machine.putDword("Software\\Microsoft\\Windows\\CurrentVersion", "RegisteredOwner", 1);
  Application()->SetTitle("Lumbra");
  // The form's timers tick while the report is on screen: the report must
  // wait until the form is whole.
  m.display.onMessageBox = [&](const sim::SimMessageBox&) {
    m.Advance(300);
    return IDOK;
  };
  Create();
  EXPECT_TRUE(m.display.messageBoxes.empty());
  Application()->ProcessMessages();
  ASSERT_EQ(m.display.messageBoxes.size(), 1u);
  EXPECT_EQ(m.display.messageBoxes[0].text, "Invalid data type for 'RegisteredOwner'.");
  EXPECT_EQ(m.display.messageBoxes[0].caption, "Lumbra");
  EXPECT_EQ(m.display.messageBoxes[0].type, UINT(MB_OK | MB_ICONERROR));
  ASSERT_NE(Form1, nullptr);
  EXPECT_TRUE(Form1->HandleAllocated());
  EXPECT_EQ(Form1->Label10->Caption(), " Analytical");  // read before the owner
  EXPECT_EQ(Form1->Label9->Caption(), " ");
  EXPECT_EQ(Form1->Label14->Caption(), " ");  // never reached
  EXPECT_EQ(Form1->Label11->Caption(), " Intel Pentium");
}

TEST(MainFormMemory, IsCountedInUnitsOf1024000Bytes) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {{1'023'999, " 0 Megabytes"},
                        {1'024'000, " 1 Megabytes"},
                        {65'536'000, " 64 Megabytes"},
                        {66'596'864, " 65 Megabytes"},
                        {34'359'738'368ull, " 33554 Megabytes"}};  // 32 GiB: no 32-bit overflow
  for (const Case& c : cases) {
    Form1 = nullptr;
    sim::SimMachine local;
    local.facts.memory.totalPhys = c.bytes;
    Application()->Initialize();
    Application()->CreateForm(Form1);
    EXPECT_EQ(Form1->Label12->Caption(), c.text) << c.bytes;
  }
  Form1 = nullptr;
}

TEST_F(MainForm, LinuxPlatformLine) {
  m.facts.versionInfo = VersionFacts{VER_PLATFORM_LINUX, 6, 1, 0, "6.1.0-18-amd64"};
  Create();
  EXPECT_EQ(Form1->Label13->Caption(), " Linux v6.1 build-0");
}

TEST_F(MainForm, ControlsSitWhereTheFormStoresThem) {
  Create();
  Form1->SetClientWidth(389);
  struct Place {
    TControl* c;
    int x, y, w, h;
  };
  const Place places[] = {
      {Form1->threed, 0, 0, 389, 252},     {Form1->titlebar, 1, 1, 387, 27},     {Form1->Bevel1, 1, 28, 387, 4},
      {Form1->Gauge1, 48, 43, 86, 22},     {Form1->Gauge4, 48, 125, 86, 22},     {Form1->tx, 12, 187, 40, 16},
      {Form1->cd, 92, 187, 42, 16},        {Form1->SpotLabel3, 148, 53, 74, 14}, {Form1->SpotLabel6, 148, 123, 74, 14},
      {Form1->Label14, 222, 123, 163, 14}, {Form1->Edit1, 226, 201, 100, 14},    {Form1->Button1, 339, 147, 46, 23},
  };
  for (const Place& p : places) {
    POINT o = p.c->OriginInForm();
    EXPECT_EQ(o.x, p.x) << p.c->Name();
    EXPECT_EQ(o.y, p.y) << p.c->Name();
    EXPECT_EQ(p.c->Width(), p.w) << p.c->Name();
    EXPECT_EQ(p.c->Height(), p.h) << p.c->Name();
  }
  // Bottom-stacked captions: "Modem State: " lowest.
  EXPECT_EQ(Form1->Label8->Top() + Form1->Label8->Height(), Form1->Panel12->Height());
  EXPECT_LT(Form1->Label3->Top(), Form1->Label7->Top());
  EXPECT_EQ(Form1->cd->Color(), clRed);
  EXPECT_EQ(Form1->Gauge4->ForeColor(), clBlue);
  EXPECT_EQ(Form1->Edit3->Text(), "100");
  EXPECT_EQ(Form1->connected->Text(), "Not Connected");
  EXPECT_EQ(Form1->Timer1->Interval(), 100u);
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_FALSE(Form1->ccheck->Enabled());
  EXPECT_EQ(Form1->ccheck->Interval(), 500u);
}

TEST_F(MainForm, RendersTheWin95Face) {
  Create();
  QImage image;
  Form1->PaintTo(image);
  ASSERT_EQ(image.width(), 146);
  ASSERT_EQ(image.height(), 252);
  // The face is button grey; the CD lamp is red; gauges are black.
  EXPECT_EQ(QRgbToColor(image.pixel(140, 180)), ColorToRGB(clBtnFace));
  EXPECT_EQ(QRgbToColor(image.pixel(128, 196)), clRed);
  EXPECT_EQ(QRgbToColor(image.pixel(60, 50)), clBlack);
  // The raised outer edge of `threed`: white at the top-left.
  EXPECT_EQ(QRgbToColor(image.pixel(0, 100)), clWhite);
}

TEST_F(MainForm, PopupMenuCarriesTheCommandTree) {
  Create();
  auto items = Form1->pop->HostItems();
  std::vector<std::string> top;
  for (auto& i : items) top.push_back(i.caption);
  // "&Link" gets its items when the menu opens (link_menu_test.cpp).
  EXPECT_EQ(top, (std::vector<std::string>{"Windows", "&Link", "&Expand", "&Restore", "&Minimize", "-", "&Help", "-",
                                           "E&xit"}));
  std::vector<std::string> sub;
  for (auto& i : items[0].children) sub.push_back(i.caption);
  EXPECT_EQ(
      sub, (std::vector<std::string>{"Hide &Taskbar", "Hide &Desktop Icons", "-", "&Reboot Windows", "&Exit Windows"}));
  EXPECT_FALSE(items[0].children[0].checked);
  EXPECT_EQ(Form1->threed->PopupMenu(), Form1->pop);
  EXPECT_EQ(Form1->tic->PopupMenu(), Form1->pop);
}

TEST_F(MainForm, SizerCursorIsNumberSixOnTheTitleBand) {
  Create();
  EXPECT_NE(Screen()->Cursors(crSizer), 0u);
  EXPECT_EQ(Form1->titlebar->Cursor(), crSizer);
  POINT hot = IconHotSpot(Screen()->Cursors(crSizer));
  EXPECT_EQ(hot, (POINT{0, 0}));
}

// The stored tray picture is read into the icon in place while the form is
// read: the add carries an empty slot and is all that is sent then; the
// refresh it posted brings the picture, at every size it is drawn at.
TEST_F(MainForm, TrayIconIsAddedWhileLoadingAndGetsItsPictureOnceServed) {
  using Op = sim::SimNotificationArea::Op;
  Create();
  const auto& calls = m.tray.calls;
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].op, Op::Add);
  EXPECT_EQ(calls[0].state.icon, 0u);  // Active is read before Icon
  EXPECT_EQ(calls[0].state.tip, "");
  m.Serve();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].op, Op::Modify);
  EXPECT_EQ(calls[1].state.tip, "");
  TIcon stored;
  LoadIconResource(stored, "tray");
  EXPECT_EQ(calls[1].pictures, stored.Images());
  EXPECT_EQ(calls[1].pictures.size(), 2u);
}

TEST_F(MainForm, ClosingEndsTheProgramWithExitCodeZeroAndTakesTheIconDown) {
  m.clock.runLimitMs = 10'000;
  Application()->Initialize();
  Application()->CreateForm(Form1);
  PostMessageA(Form1->Handle(), WM_CLOSE, 0, 0);
  Application()->Run();
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_EQ(Application()->ExitCode(), 0);
  EXPECT_TRUE(m.display.windows[Form1->Handle()].visible);  // shown by Run before the close arrived
  ResetCoreState();  // what the end of the program does: the application goes down
  Form1 = nullptr;
  EXPECT_TRUE(m.tray.icons.empty());
  EXPECT_EQ(m.tray.calls.back().op, sim::SimNotificationArea::Op::Remove);
}

TEST_F(MainForm, StartSequenceSetsTheHelpFileAndRunsUntilClosed) {
  m.clock.runLimitMs = 2'000;
  // Close as soon as the loop runs.
  Application()->Initialize();
  int code = -1;
  TTimer closer(nullptr);
  closer.SetInterval(1000);
  closer.OnTimer = [](TObject*) {
    if (Form1) Form1->Close();
  };
  code = LumbraMain();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Application()->HelpFile(), "lumbra98.hlp");
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_TRUE(m.display.messageBoxes.empty());  // the sampling ticks found their icon files
}

}  // namespace
}  // namespace lumbra
