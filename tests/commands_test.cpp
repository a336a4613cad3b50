// The main window's commands on the simulated machine: the text buttons,
// the popup menu's items, the tray icon's click, dragging by the title band
// Alt+F4 and the context-menu keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/core/user/display_bridge.h"
#include "platform/core/user/windows.h"
#include "platform/core/user/winhelp.h"
#include "platform/core/vcl/inifiles.h"
#include "platform/sim/sim_machine.h"
#include "tests/shipped_files.h"
#include "tests/started_program.h"

namespace lumbra {
namespace {

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    ShipIconFiles(m.process.files);
    Application()->SetTitle("Lumbra");
    StartMainWindow(m);
  }
  void TearDown() override { ForgetForms(); }

  HWND App() { return Application()->Handle(); }
  const sim::SimWindow& Window() { return m.display.windows[Form1->Handle()]; }
  RECT Outer() {
    RECT r;
    GetWindowRect(Form1->Handle(), &r);
    return r;
  }
  // A mouse move over the title band at (x, y) of the band's client area.
  void MoveOverTitleBand(WPARAM keys, int x, int y) {
    for (TControl* c = Form1->titlebar; c && c != Form1; c = c->Parent()) {
      x += c->Left();
      y += c->Top();
    }
    HostSendMessage(Form1->Handle(), WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
  }
  void ExpectClosedAndSaved() {
    m.Serve();
    EXPECT_TRUE(Application()->Terminated());
    EXPECT_EQ(m.user.getString("Software\\lumbra", "title"), "true");
  }

  sim::SimMachine m;
};

TEST_F(Commands, ExpandGrowsAndShrinksOnTheLeftKeepingTheRightEdge) {
  Form1->SetLeft(400);
  const RECT narrow = Outer();
  ASSERT_EQ(Form1->ClientWidth(), 146);

  Form1->expand->Click();
  EXPECT_EQ(Form1->expand->Caption(), "&Less Info");
  EXPECT_EQ(Form1->ClientWidth(), 389);
  EXPECT_EQ(Outer().left, narrow.left - 243);
  EXPECT_EQ(Outer().right, narrow.right);
  EXPECT_EQ(ExtendedSetting, "true");

  // The menu's "&Expand" toggles exactly like the button, caption included.
  Form1->Expand1->Click();
  m.Serve();
  EXPECT_EQ(Form1->expand->Caption(), "&More Info");
  EXPECT_EQ(Form1->ClientWidth(), 146);
  EXPECT_EQ(Outer().left, narrow.left);
  EXPECT_EQ(Outer().right, narrow.right);
  EXPECT_EQ(ExtendedSetting, "false");
}

// Widening moves the window left only as far as its screen's work area has
// room; "&Less Info" moves it back by as much, and the close saves the wide
// window's left edge.
TEST(ExpandAtTheScreensEdge, StaysOnTheWorkAreaAndComesBackWhereItBegan) {
  const HostMonitor primary{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 740}};
  const HostMonitor leftPanel{RECT{0, 0, 1024, 768}, RECT{48, 0, 1024, 768}};
  const HostMonitor second{RECT{1024, 0, 2304, 1024}, RECT{1024, 0, 2304, 1024}};
  const struct Case {
    std::vector<HostMonitor> monitors;
    int narrowLeft;
    int wideLeft;
  } cases[] = {
      {{primary}, 0, 0},
      {{primary}, 100, 0},
      {{primary}, 243, 0},
      {{primary}, 600, 357},
      {{leftPanel}, 100, 48},
      {{leftPanel}, 400, 157},
      {{primary, second}, 1024, 1024},
      {{primary, second}, 1100, 1024},
      {{primary, second}, 1400, 1157},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "narrow left " << c.narrowLeft << " on " << c.monitors.size() << " monitors");
    sim::SimMachine m;
    ShipIconFiles(m.process.files);
    m.display.attached = c.monitors;
    Application()->Initialize();
    Application()->CreateForm(Form1);
    Form1->SetLeft(c.narrowLeft);
    const int right = Form1->Left() + Form1->Width();

    Form1->expand->Click();
    EXPECT_EQ(Form1->Left(), c.wideLeft);
    EXPECT_EQ(Form1->ClientWidth(), 389);
    EXPECT_EQ(Form1->Left() + Form1->Width(), right - (c.narrowLeft - c.wideLeft) + 243);
    Form1->expand->Click();
    EXPECT_EQ(Form1->Left(), c.narrowLeft);
    EXPECT_EQ(Form1->Left() + Form1->Width(), right);

    Form1->expand->Click();
    Form1->LabelEffect1->Click();
    m.Serve();
    ASSERT_TRUE(Application()->Terminated());
    EXPECT_EQ(TIniFile(Form1->pos->PositionFilePath()).ReadInteger("TPosSave", "Left", -9999), c.wideLeft);
    Form1 = nullptr;
  }
}

TEST_F(Commands, TopperCaptionAndHintNameTheNextClick) {
  // Start-up put the window on top: "&Offtop".
  ASSERT_EQ(Form1->topper->Caption(), "&Offtop");
  Form1->topper->Click();
  EXPECT_EQ(Form1->topper->Caption(), "&Ontop");
  EXPECT_EQ(Form1->topper->Hint(), "Make application always on top");
  EXPECT_FALSE(IsTopMost(Form1->Handle()));
  Form1->topper->Click();
  EXPECT_EQ(Form1->topper->Caption(), "&Offtop");
  EXPECT_EQ(Form1->topper->Hint(), "Make application normal");
  EXPECT_TRUE(IsTopMost(Form1->Handle()));
}

TEST_F(Commands, HideTaskbarAndDesktopIconsToggleWithTheirCheckMarks) {
  Form1->hider2->Click();
  EXPECT_TRUE(Form1->hider2->Checked());
  EXPECT_FALSE(m.shell.shown(ShellRole::Panel));
  Form1->hider->Click();
  EXPECT_TRUE(Form1->hider->Checked());
  EXPECT_FALSE(m.shell.shown(ShellRole::Desktop));
  Form1->hider2->Click();
  Form1->hider->Click();
  EXPECT_FALSE(Form1->hider2->Checked());
  EXPECT_FALSE(Form1->hider->Checked());
  using Change = std::pair<ShellRole, bool>;
  EXPECT_EQ(m.shell.changes, (std::vector<Change>{{ShellRole::Panel, false},
                                                  {ShellRole::Desktop, false},
                                                  {ShellRole::Panel, true},
                                                  {ShellRole::Desktop, true}}));
}

TEST_F(Commands, WithoutAPanelHidingTheTaskbarDoesNothingButTheCheckMark) {
  m.shell.roles[ShellRole::Panel].present = false;
  Form1->hider2->Click();
  EXPECT_TRUE(Form1->hider2->Checked());
  EXPECT_TRUE(m.shell.changes.empty());
  EXPECT_TRUE(m.display.messageBoxes.empty());
}

TEST_F(Commands, HidingTheTaskbarBringsAMinimizedProgramBackAndLeavesAShownOneInPlace) {
  const RECT before = Outer();
  Form1->hider2->Click();
  EXPECT_EQ(Outer().left, before.left);
  EXPECT_EQ(Outer().top, before.top);
  EXPECT_TRUE(IsWindowVisible(Form1->Handle()));
  Form1->hider2->Click();

  Form1->Minimize1->Click();
  m.Serve();
  ASSERT_TRUE(IsIconic(App()));
  Form1->hider2->Click();
  EXPECT_FALSE(IsIconic(App()));
  EXPECT_TRUE(IsWindowVisible(Form1->Handle()));
}

TEST_F(Commands, MinimizeLeavesNoTaskbarEntryAndTheTrayClickBringsTheWindowBack) {
  // Never a taskbar entry: the button was hidden while the form was read
  // and again at each showing.
  EXPECT_FALSE(Window().taskbarEntry);

  Form1->Minimize1->Click();
  m.Serve();
  EXPECT_TRUE(IsIconic(App()));
  EXPECT_FALSE(IsWindowVisible(Form1->Handle()));
  EXPECT_TRUE(Window().minimized);
  EXPECT_FALSE(Window().taskbarEntry);
  EXPECT_TRUE(Form1->NoTask1->HideForm());

  // A left click on the tray icon, as the shell posts it.
  ASSERT_TRUE(m.tray.Mouse(Form1->tic->Handle(), 0, WM_LBUTTONUP));
  m.Serve();
  EXPECT_FALSE(IsIconic(App()));
  EXPECT_TRUE(IsWindowVisible(Form1->Handle()));
  EXPECT_FALSE(Window().minimized);
  EXPECT_TRUE(Window().visible);
  EXPECT_FALSE(Window().taskbarEntry);
  EXPECT_EQ(m.display.foreground, Form1->Handle());
}

// A desktop without a notification area: the minimized window keeps a
// taskbar entry to come back from, and loses it again once back.
TEST_F(Commands, WithoutANotificationAreaMinimizeKeepsAWayBack) {
  m.tray.available = false;
  Form1->Minimize1->Click();
  m.Serve();
  EXPECT_TRUE(IsIconic(App()));
  EXPECT_TRUE(Window().minimized);
  EXPECT_TRUE(Window().taskbarEntry);

  // The entry clicked: the window system restores the window.
  HostMinimizedChanged(Form1->Handle(), false);
  m.Serve();
  EXPECT_FALSE(Application()->Minimized());
  EXPECT_TRUE(IsWindowVisible(Form1->Handle()));
  EXPECT_FALSE(Window().minimized);
  EXPECT_FALSE(Window().taskbarEntry);

  // A tray that turns up later: the next minimize goes to it.
  m.tray.available = true;
  Form1->Minimize1->Click();
  m.Serve();
  EXPECT_TRUE(Window().minimized);
  EXPECT_FALSE(Window().taskbarEntry);
}

TEST_F(Commands, TheWindowSystemMinimizingTheWindowMinimizesTheProgram) {
  // The frame's minimize button, as the window manager carries it out.
  HostMinimizedChanged(Form1->Handle(), true);
  EXPECT_TRUE(Application()->Minimized());
  EXPECT_TRUE(IsIconic(App()));
  // Restored by the window system (a task list): the program comes back.
  HostMinimizedChanged(Form1->Handle(), false);
  EXPECT_FALSE(Application()->Minimized());
  EXPECT_TRUE(IsWindowVisible(Form1->Handle()));
}

TEST_F(Commands, RestoreOfAShownProgramChangesNothing) {
  const RECT before = Outer();
  Form1->Restore1->Click();
  m.Serve();
  EXPECT_EQ(Outer().left, before.left);
  EXPECT_TRUE(IsWindowVisible(Form1->Handle()));
  EXPECT_FALSE(IsIconic(App()));
}

TEST_F(Commands, ExitWindowsAndRestartAskTheSystemWithThePrivilegeAroundTheRequest) {
  Form1->ExitWindows1->Click();
  m.Serve();
  Form1->RestartWindows1->Click();
  m.Serve();
  EXPECT_EQ(m.power.calls,
            (std::vector<std::string>{"enable", "PowerOff force", "disable", "enable", "Reboot force", "disable"}));
  EXPECT_EQ(m.power.privilegeAtRequest, (std::vector<bool>{true, true}));
  // Neither saves nor ends the program by itself.
  EXPECT_FALSE(m.user.getString("Software\\lumbra", "title"));
  EXPECT_FALSE(Application()->Terminated());
}

TEST_F(Commands, ARefusedShutdownIsNotReported) {
  m.power.acceptEnd = false;
  Form1->ExitWindows1->Click();
  m.Serve();
  EXPECT_EQ(m.power.calls.back(), "disable");
  EXPECT_TRUE(m.display.messageBoxes.empty());
}

TEST_F(Commands, HelpShowsTheContentsOfTheProgramsHelpFileQuietlyWhenMissing) {
  m.help.documentPresent = false;
  Application()->SetHelpFile("");
  Form1->Help1->Click();
  m.Serve();
  ASSERT_EQ(m.help.requests.size(), 1u);
  EXPECT_EQ(m.help.requests[0].helpFile, "lumbra98.hlp");
  EXPECT_EQ(m.help.requests[0].command, HELP_CONTENTS);
  EXPECT_EQ(m.help.requests[0].data, 0u);
  EXPECT_EQ(Application()->HelpFile(), "lumbra98.hlp");
  EXPECT_TRUE(m.display.messageBoxes.empty());
}

TEST_F(Commands, ExitButtonClosesAndSaves) {
  Form1->LabelEffect1->Click();
  ExpectClosedAndSaved();
}

TEST_F(Commands, ExitMenuItemClosesAndSaves) {
  Form1->Exit1->Click();
  ExpectClosedAndSaved();
}

TEST_F(Commands, DraggingTheTitleBandWithTheLeftButtonAloneMovesTheWindow) {
  struct Case {
    WPARAM keys;
    bool moves;
  };
  const Case cases[] = {
      {MK_LBUTTON, true},
      {MK_LBUTTON | MK_CONTROL, false},
      {MK_LBUTTON | MK_SHIFT, false},
      {MK_LBUTTON | MK_RBUTTON, false},
      {0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Form1->SetLeft(100);
    Form1->SetTop(100);
    MoveOverTitleBand(c.keys, 30, 10);
    EXPECT_EQ(Form1->Left(), c.moves ? 130 : 100);
    EXPECT_EQ(Form1->Top(), c.moves ? 110 : 100);
  }
}

TEST_F(Commands, AltF4ShowsTheAboutWindowForAMomentAndTheWindowCloses) {
  HostSendMessage(Form1->Handle(), WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(ssAlt));
  EXPECT_TRUE(Form2->Visible());
  EXPECT_TRUE(Form2->Timer1->Enabled());
  ExpectClosedAndSaved();
}

TEST_F(Commands, AltShiftF4DoesNotShowTheAboutWindow) {
  HostSendMessage(Form1->Handle(), WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(ssAlt | ssShift));
  EXPECT_FALSE(Form2->Visible());
}

// Shift+F10 and the Menu key ask for the menu without a mouse position when
// let go: it opens at the window's top-left, whichever control has the focus.
TEST_F(Commands, ContextMenuKeysOpenThePopupMenuAtTheWindowsTopLeftWhenReleased) {
  struct Key {
    UINT msg;
    WORD key;
    TShiftState shift;
  };
  struct Case {
    const char* what;
    std::vector<Key> keys;
    bool opens;
  };
  const Case cases[] = {
      {"Menu key", {{WM_KEYDOWN, VK_APPS, 0}, {WM_KEYUP, VK_APPS, 0}}, true},
      {"Shift+F10", {{WM_KEYDOWN, VK_F10, ssShift}, {WM_KEYUP, VK_F10, ssShift}}, true},
      {"Shift let go first",
       {{WM_KEYDOWN, VK_SHIFT, ssShift}, {WM_KEYDOWN, VK_F10, ssShift}, {WM_KEYUP, VK_SHIFT, 0}, {WM_KEYUP, VK_F10, 0}},
       true},
      {"Shift+F10 as system keys", {{WM_SYSKEYDOWN, VK_F10, ssShift}, {WM_SYSKEYUP, VK_F10, ssShift}}, true},
      {"F10 alone", {{WM_KEYDOWN, VK_F10, 0}, {WM_KEYUP, VK_F10, ssShift}}, false},
      {"Shift+F9", {{WM_KEYDOWN, VK_F10 - 1, ssShift}, {WM_KEYUP, VK_F10 - 1, ssShift}}, false},
      {"Menu key still held", {{WM_KEYDOWN, VK_APPS, 0}}, false},
      {"another key between", {{WM_KEYDOWN, VK_APPS, 0}, {WM_KEYDOWN, 'A', 0}, {WM_KEYUP, VK_APPS, 0}}, false},
      {"a release alone", {{WM_KEYUP, VK_APPS, 0}}, false},
  };
  POINT corner = Form1->ClientToScreen(POINT{0, 0});
  for (bool editFocused : {false, true}) {
    if (editFocused) Form1->FocusControl(Form1->Edit3);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (editFocused ? " (interval box focused)" : ""));
      m.display.popups.clear();
      for (const Key& k : c.keys) HostSendMessage(Form1->Handle(), k.msg, k.key, static_cast<LPARAM>(k.shift));
      ASSERT_EQ(m.display.popups.size(), c.opens ? 1u : 0u);
      if (c.opens) {
        EXPECT_EQ(m.display.popups[0].x, corner.x);
        EXPECT_EQ(m.display.popups[0].y, corner.y);
        EXPECT_EQ(m.display.popups[0].items.size(), Form1->pop->HostItems().size());
      }
      HostSendMessage(Form1->Handle(), WM_KEYUP, VK_APPS, 0);  // nothing held over to the next case
    }
  }
}

// A context menu request with a point (the mouse's menu button) opens there.
TEST_F(Commands, AContextMenuRequestWithAPointOpensThere) {
  POINT corner = Form1->ClientToScreen(POINT{0, 0});
  HostSendMessage(Form1->Handle(), WM_CONTEXTMENU, Form1->Handle(), MAKELPARAM(corner.x + 30, corner.y + 40));
  ASSERT_EQ(m.display.popups.size(), 1u);
  EXPECT_EQ(m.display.popups[0].x, corner.x + 30);
  EXPECT_EQ(m.display.popups[0].y, corner.y + 40);
}

}  // namespace
}  // namespace lumbra
