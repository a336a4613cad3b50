// The main window's place under a window manager whose frame comes late:
// each command (and a drag of the title band there and back) ends with the
// client where it began, whether the frame arrives before the command,
// between its two halves, or after it.
#include <gtest/gtest.h>

#include <functional>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/core/user/display_bridge.h"
#include "platform/core/user/windows.h"
#include "platform/sim/sim_machine.h"
#include "tests/shipped_files.h"
#include "tests/started_program.h"

namespace lumbra {
namespace {

// KWin's frame as the window model counts it: no border, a 29-pixel title.
constexpr FrameExtents kLateFrame{0, 0, 0, 0, 29};

struct ClientPlace {
  int x, y, width, height;
  bool operator==(const ClientPlace&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ClientPlace& p) {
  return os << p.width << "x" << p.height << " at " << p.x << "," << p.y;
}

enum class Moment { BeforeTheCommand, BetweenItsHalves, AfterIt };

const char* momentName(Moment m) {
  switch (m) {
    case Moment::BeforeTheCommand: return "frame before the command";
    case Moment::BetweenItsHalves: return "frame between its halves";
    default: return "frame after the command";
  }
}

// A machine whose window manager frames late, with the program started on
// it (and the files and settings of an earlier run, when given).
struct LateFrameMachine {
  explicit LateFrameMachine(const sim::SimMachine* earlier = nullptr) {
    ShipIconFiles(m.process.files);
    if (earlier) {
      m.process.files = earlier->process.files;
      m.user.tree() = earlier->user.tree();
    }
    m.display.windowManagerFrame = kLateFrame;
    m.display.lateFrames = true;
    StartMainWindow(m);
  }
  ~LateFrameMachine() { ForgetForms(); }
  // Where the client is on screen once the window manager has framed it:
  // its frame's top-left and the frame it draws.
  ClientPlace Client() {
    m.display.DeliverFrames();
    const auto& w = m.display.windows[Form1->Handle()];
    const bool titled = (w.style & WS_CAPTION) == WS_CAPTION;
    return ClientPlace{w.left + kLateFrame.left, w.top + kLateFrame.top + (titled ? kLateFrame.caption : 0),
                       w.clientWidth, w.clientHeight};
  }
  void Close() {
    Form1->LabelEffect1->Click();
    m.Serve();
  }

  sim::SimMachine m;
};

// A drag of the title band: pressed at its corner, moved to (x, y) of the
// band (each move takes the window that far), released there. The press
// holds the mouse, so a move off the window still reaches the band.
void dragTitleBand(int x, int y) {
  int left = 0, top = 0;
  for (TControl* c = Form1->titlebar; c && c != Form1; c = c->Parent()) {
    left += c->Left();
    top += c->Top();
  }
  const HWND h = Form1->Handle();
  HostSendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left, top));
  HostSendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(left + x, top + y));
  HostSendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(left + x, top + y));
}

TEST(LateFrame, EveryCommandEndsWithTheClientWhereItBegan) {
  struct Command {
    const char* name;
    std::function<void()> first, second;
  };
  const Command commands[] = {
      {"More Info and Less Info", [] { Form1->expand->Click(); }, [] { Form1->expand->Click(); }},
      {"Title Off and On", [] { Form1->t->Click(); }, [] { Form1->t->Click(); }},
      {"a drag of the title band and back", [] { dragTitleBand(60, 40); }, [] { dragTitleBand(-60, -40); }},
  };
  for (const Command& c : commands) {
    for (Moment moment : {Moment::BeforeTheCommand, Moment::BetweenItsHalves, Moment::AfterIt}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << momentName(moment));
      LateFrameMachine s;
      Form1->SetLeft(300);
      Form1->SetTop(0);  // at the screen's top, where KWin puts a new window
      s.m.Serve();
      const ClientPlace began = s.Client();
      // Shown anew, the window waits for its frame again.
      Form1->Hide();
      s.m.Serve();
      Form1->Show();
      s.m.Serve();
      auto at = [&](Moment now) {
        if (moment == now) s.m.display.DeliverFrames();
      };
      at(Moment::BeforeTheCommand);
      c.first();
      s.m.Serve();
      at(Moment::BetweenItsHalves);
      c.second();
      s.m.Serve();
      EXPECT_EQ(s.Client(), began);
    }
  }
}

// Start-up sizes the window with the frame it guesses; the close saves the
// real frame's outer size (or, closed before the frame came, the guessed
// one), and the next start brings back the same client at the same place.
TEST(LateFrame, CloseAndRestartBringBackTheSameClient) {
  sim::SimMachine files;
  ClientPlace began{};
  {
    LateFrameMachine first;
    Form1->SetLeft(200);
    Form1->SetTop(0);
    first.m.Serve();
    began = first.Client();
    first.Close();
    ASSERT_TRUE(Application()->Terminated());
    files.process.files = first.m.process.files;
    files.user.tree() = first.m.user.tree();
  }
  for (bool frameFirst : {true, false}) {
    SCOPED_TRACE(frameFirst ? "frame before the close" : "closed before the frame came");
    LateFrameMachine next(&files);
    if (frameFirst) next.m.display.DeliverFrames();
    next.Close();
    ASSERT_TRUE(Application()->Terminated());
    files.process.files = next.m.process.files;
    files.user.tree() = next.m.user.tree();
    LateFrameMachine again(&files);
    EXPECT_EQ(again.Client(), began);
    again.Close();
  }
}

}  // namespace
}  // namespace lumbra
