// The splash and about window on the simulated machine: shown at start for
// three seconds, top-most while shown with the main window's own top-most
// state set aside, closed by a click on its free surface only.
#include <gtest/gtest.h>

#include <string>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/core/user/windows.h"
#include "platform/sim/sim_machine.h"
#include "tests/shipped_files.h"

namespace lumbra {
namespace {

class AboutWindow : public ::testing::Test {
 protected:
  void SetUp() override { ShipIconFiles(m.process.files); }
  void TearDown() override {
    Form1 = nullptr;
    Form2 = nullptr;
  }
  // As the program starts: the main window, then this one.
  void Start() {
    Application()->Initialize();
    Application()->CreateForm(Form1);
    Application()->CreateForm(Form2);
  }
  void Click(int x, int y) {
    HWND h = Form2->Handle();
    HostSendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    HostSendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // The "&About" text button of the main window.
  void PressAbout() {
    HWND h = Form1->Handle();
    const LPARAM at = MAKELPARAM(72, 235);
    HostSendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
    HostSendMessage(h, WM_LBUTTONUP, 0, at);
  }
  bool MainOnTop() { return IsTopMost(Form1->Handle()); }
  bool Shown() { return IsWindowVisible(Form2->Handle()) != FALSE; }

  sim::SimMachine m;
};

TEST_F(AboutWindow, TheSplashSetsTheMainWindowsTopMostStateAsideForThreeSeconds) {
  Start();
  ASSERT_TRUE(Shown());
  EXPECT_TRUE(IsTopMost(Form2->Handle()));
  EXPECT_FALSE(MainOnTop());
  EXPECT_TRUE(SavedOnTop);
  // Borderless, centred on the screen, no taskbar button of its own.
  EXPECT_EQ(Form2->ClientWidth(), 313);
  EXPECT_EQ(Form2->ClientHeight(), 110);
  EXPECT_EQ(Form2->Width(), 313);
  EXPECT_EQ(Form2->Left(), (GetSystemMetrics(SM_CXSCREEN) - 313) / 2);
  EXPECT_EQ(Form2->Top(), (GetSystemMetrics(SM_CYSCREEN) - 110) / 2);
  // It belongs to the application's window, which is never on screen: there
  // it is the main window's dependent, and window lists leave it out.
  EXPECT_EQ(GetWindowLongA(Form2->Handle(), GWL_HWNDPARENT), static_cast<LONG>(Application()->Handle()));
  EXPECT_EQ(m.display.windows[Form2->Handle()].owner, Form1->Handle());
  EXPECT_EQ(m.display.windows[Form1->Handle()].owner, HWND(0));

  m.Advance(2999);
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(MainOnTop());
  m.Advance(1);
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(IsTopMost(Form2->Handle()));
  EXPECT_TRUE(MainOnTop());
  EXPECT_FALSE(Form2->Timer1->Enabled());
}

TEST_F(AboutWindow, AStartWithOnTopOffLeavesTheMainWindowNormalAfterTheSplash) {
  m.user.putString("Software\\lumbra", "ontop", "false");
  Start();
  EXPECT_FALSE(SavedOnTop);
  m.Advance(3000);
  EXPECT_FALSE(MainOnTop());
}

TEST_F(AboutWindow, AboutDuringTheSplashOnlyBringsItToTheFront) {
  Start();
  m.Advance(1000);
  PressAbout();
  EXPECT_TRUE(Shown());
  m.Advance(2000);
  EXPECT_FALSE(Shown()) << "the splash's timer still runs out";
  EXPECT_TRUE(MainOnTop());
}

TEST_F(AboutWindow, AfterAboutItStaysUntilItsFreeSurfaceIsClicked) {
  Start();
  m.Advance(3000);
  PressAbout();
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(MainOnTop());
  m.Advance(60000);
  EXPECT_TRUE(Shown());
  // The title and the credit line take their own clicks.
  Click(150, 15);
  Click(150, 52);
  EXPECT_TRUE(Shown());
  Click(8, 100);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(MainOnTop());
}

TEST_F(AboutWindow, ATopMostChangeWhileShownIsUndoneWhenItCloses) {
  m.user.putString("Software\\lumbra", "ontop", "false");
  Start();
  m.Advance(3000);
  Form2->Show();
  Form1->topit->SetOnTop(true);  // the main window's button, while this is up
  Form2->Close();
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(MainOnTop()) << "the state saved when it was shown comes back";
}

// What is saved is the user's choice, not the state the about window holds
// aside while it is up.
TEST(AboutWindowAtClose, TheSavedOnTopSettingIsTheUsersChoice) {
  enum class Close { ExitDuringSplash, ExitAfterAbout, AltF4, ExitAfterSplash };
  const struct {
    Close close;
    const char* name;
  } closes[] = {{Close::ExitDuringSplash, "Exit during the splash"},
                {Close::ExitAfterAbout, "Exit after About"},
                {Close::AltF4, "Alt+F4"},
                {Close::ExitAfterSplash, "Exit after the splash"}};
  for (const auto& c : closes) {
    for (const std::string ontop : {"true", "false"}) {
      SCOPED_TRACE(std::string(c.name) + ", ontop " + ontop);
      sim::SimMachine m;
      ShipIconFiles(m.process.files);
      m.user.putString("Software\\lumbra", "ontop", ontop);
      Application()->Initialize();
      Application()->CreateForm(Form1);
      Application()->CreateForm(Form2);
      m.Advance(c.close == Close::ExitDuringSplash ? 1000 : 3000);
      if (c.close == Close::ExitAfterAbout) Form1->LabelEffect3->Click();
      if (c.close == Close::AltF4)
        HostSendMessage(Form1->Handle(), WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(ssAlt));
      else
        Form1->LabelEffect1->Click();
      m.Serve();
      EXPECT_TRUE(Application()->Terminated());
      EXPECT_EQ(m.user.getString("Software\\lumbra", "ontop"), ontop);
      Form1 = nullptr;
      Form2 = nullptr;
    }
  }
}

}  // namespace
}  // namespace lumbra
