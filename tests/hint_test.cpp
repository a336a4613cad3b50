// Hints: the application's timing on the virtual clock, and THint95's
// Windows 95 tooltip.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "platform/core/user/windows.h"
#include "platform/core/vcl/extctrls.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/hint95.h"
#include "platform/sim/sim_machine.h"

namespace lumbra {
namespace {

// Mouse messages sent to a form are followed by exact steps of the simulated clock, and the hint
// window's text is read after each step. The fixture puts three panels side by side, the third
// without a hint, and creates a THint95, which changes the application's pauses and its hint
// window class. Hints are handled by the application object, so the tests look there for the
// window and never at the panels. The last test builds its own form in design mode to show that
// THint95 then changes nothing.
class Hints : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new TForm(nullptr);
    // Creates the window first, since Send addresses its messages to this handle.
    form->Handle();
    form->SetClientWidth(300);
    form->SetClientHeight(200);
    form->SetShowHint(true);
    a = Panel(10, "Turn Titlebar on/off");
    b = Panel(100, "View system Info");
    c = Panel(200, "");
    // Owned by the form, as the panels are, so deleting the form in TearDown frees them all while
    // the simulated machine still exists.
    new THint95(form);
  }
  void TearDown() override { delete form; }

  TPanel* Panel(int left, const std::string& hint) {
    auto* p = new TPanel(form);
    p->SetParent(form);
    p->SetBounds(left, 10, 50, 20);
    p->SetHint(hint);
    return p;
  }
  // Coordinates are in the form's client area, and the form finds the panel beneath: x 20 lies in
  // a, 110 in b and 210 in c.
  void Send(UINT msg, int x, int y, WPARAM keys = 0) { HostSendMessage(form->Handle(), msg, keys, MAKELPARAM(x, y)); }
  void Move(int x, int y) { Send(WM_MOUSEMOVE, x, y); }
  THintWindow* Window() { return Application()->HintWindow(); }
  // The hint on screen, "" when none.
  std::string Shown() { return Window() && Window()->Visible() ? Window()->Caption() : ""; }

  sim::SimMachine m;
  TForm* form = nullptr;
  TPanel *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(Hints, FirstHintComesAfterTheHintPauseBelowTheCursorAndGoesAfterTheHidePause) {
  EXPECT_EQ(Application()->HintPause(), 500);
  EXPECT_EQ(Application()->HintShortPause(), 25);
  EXPECT_EQ(Application()->HintHidePause(), 5000);

  Move(20, 15);
  m.Advance(499);
  EXPECT_EQ(Shown(), "");
  // If this move restarted the wait, the hint would come at 999 ms instead of 500.
  Move(22, 16);  // resting on the same control: the timing goes on
  m.Advance(1);
  EXPECT_EQ(Shown(), "Turn Titlebar on/off");

  // The last move was to (22, 16) on the form and the panel starts at (10, 10), which gives (12,
  // 6) inside it.
  POINT cursor = a->ClientToScreen(POINT{12, 6});
  const sim::SimWindow& host = m.display.windows[Window()->Handle()];
  EXPECT_EQ(host.kind, HostWindowKind::Popup);
  EXPECT_TRUE(host.topMost);
  EXPECT_EQ(host.left, cursor.x);
  EXPECT_EQ(host.top, cursor.y + 20);

  m.Advance(4999);
  EXPECT_EQ(Shown(), "Turn Titlebar on/off");
  m.Advance(1);
  EXPECT_EQ(Shown(), "");
  // Timed out: it stays away while the mouse stays on the control.
  Move(25, 17);
  m.Advance(10000);
  EXPECT_EQ(Shown(), "");
}

TEST_F(Hints, NextControlsHintFollowsAfterTheShortPause) {
  Move(20, 15);
  m.Advance(500);
  // Leaving a hides its hint at once. Because a hint was just showing, the next one needs only the
  // 25 ms pause.
  Move(110, 15);
  EXPECT_EQ(Shown(), "");
  m.Advance(24);
  EXPECT_EQ(Shown(), "");
  m.Advance(1);
  EXPECT_EQ(Shown(), "View system Info");

  // A control without a hint takes it away; coming back later waits again.
  Move(210, 15);
  EXPECT_EQ(Shown(), "");
  m.Advance(1000);
  EXPECT_EQ(Shown(), "");
  Move(20, 15);
  // The stay on c ended the quick succession, so the full 500 ms applies again.
  m.Advance(499);
  EXPECT_EQ(Shown(), "");
  m.Advance(1);
  EXPECT_EQ(Shown(), "Turn Titlebar on/off");
}

TEST_F(Hints, ButtonsLeavingTheWindowAndSwitchesOffHideOrSuppressIt) {
  Move(20, 15);
  m.Advance(500);
  Send(WM_LBUTTONDOWN, 20, 15, MK_LBUTTON);
  EXPECT_EQ(Shown(), "");
  Send(WM_LBUTTONUP, 20, 15);

  Move(21, 15);
  m.Advance(500);
  // A new text shows the next time the hint comes up.
  a->SetHint("Make application normal");
  // The window keeps the text it came up with; SetHint does not change a hint already on screen.
  EXPECT_EQ(Shown(), "Turn Titlebar on/off");
  Send(WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(Shown(), "");
  Move(20, 15);
  m.Advance(500);
  EXPECT_EQ(Shown(), "Make application normal");

  // Moves away from a first, so that the next move enters it afresh with its hints switched off.
  Move(210, 15);
  a->SetShowHint(false);
  Move(20, 15);
  m.Advance(1000);
  EXPECT_EQ(Shown(), "");

  // The application's switch overrides the controls: b's own setting was never touched.
  Application()->SetShowHint(false);
  Move(110, 15);
  m.Advance(1000);
  EXPECT_EQ(Shown(), "");
}

TEST_F(Hints, Hint95DrawsARaisedEdgeOnTheInfoColours) {
  Move(20, 15);
  m.Advance(500);
  // The cast succeeds only if THint95 replaced the application's hint window class.
  auto* window = dynamic_cast<THint95Window*>(Window());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Font().Name(), "MS Sans Serif");
  EXPECT_EQ(window->Font().Height(), -11);
  QImage image;
  window->PaintTo(image);
  int w = image.width(), h = image.height();
  ASSERT_GT(w, 20);
  // Sampled at the middle of each side to stay clear of the corners: white at left and top, black
  // at right and bottom. The pixel just inside is already background, so the edge is one pixel
  // wide.
  EXPECT_EQ(QRgbToColor(image.pixel(0, h / 2)), 0xFFFFFFu);
  EXPECT_EQ(QRgbToColor(image.pixel(w / 2, 0)), 0xFFFFFFu);
  EXPECT_EQ(QRgbToColor(image.pixel(w - 1, h / 2)), 0x000000u);
  EXPECT_EQ(QRgbToColor(image.pixel(w / 2, h - 1)), 0x000000u);
  EXPECT_EQ(QRgbToColor(image.pixel(1, h / 2)), ColorToRGB(clInfoBk));
  // Some of the text is drawn, in the info text colour.
  int ink = 0;
  // Leaves out the border, whose black pixels would count as text when the info text colour is
  // black too.
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) ink += QRgbToColor(image.pixel(x, y)) == ColorToRGB(clInfoText);
  EXPECT_GT(ink, 0);
}

TEST(Hint95, InAFormDesignerLeavesTheApplicationsHintsAlone) {
  sim::SimMachine m;
  TForm form(nullptr);
  // Must come before THint95 is created. Switching design mode off further down does not make it
  // take over the hints.
  form.SetDesigning(true);
  auto* hint95 = new THint95(&form);
  EXPECT_EQ(hint95->HintStyle(), THintStyle::hsWindows95);
  // The application's own pauses, where the fixture's THint95 gives 25 and 5000.
  EXPECT_EQ(Application()->HintShortPause(), 50);
  EXPECT_EQ(Application()->HintHidePause(), 2500);

  // Hints still come up, in the standard window.
  form.SetDesigning(false);
  form.Handle();
  form.SetShowHint(true);
  form.SetHint("Right-click for commands");
  HostSendMessage(form.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  m.Advance(Application()->HintPause());
  ASSERT_NE(Application()->HintWindow(), nullptr);
  // A null cast means the window is some other class than THint95's.
  EXPECT_EQ(dynamic_cast<THint95Window*>(Application()->HintWindow()), nullptr);
  EXPECT_TRUE(Application()->HintWindow()->Visible());
}

}  // namespace
}  // namespace lumbra
