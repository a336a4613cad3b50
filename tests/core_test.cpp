// The platform core on the simulated machine: component model, window
// model, message pump and timers, forms and the application object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/user/monitors.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/classes.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/menus.h"
#include "platform/core/vcl/timers.h"
#include "platform/sim/sim_machine.h"

namespace lumbra {
namespace {

// Points to the running test's log. While it is null the probes write nothing, so tests without a
// log can use them too.
std::vector<std::string>* g_log = nullptr;

class Probe : public TComponent {
 public:
  Probe(TComponent* owner, const std::string& name) : TComponent(owner) { SetName(name); }
  ~Probe() override {
    // The owner is read while the destructor's body runs, so the entry shows whether the component
    // had been detached by then. One created without an owner reads as detached too.
    if (g_log) g_log->push_back("destroy " + Name() + (Owner() ? " owned" : " detached"));
  }
  void SetValue(int v) {
    if (g_log) g_log->push_back(Name() + " = " + std::to_string(v) + (Loading() ? " loading" : ""));
  }
  void Loaded() override {
    TComponent::Loaded();
    if (g_log) g_log->push_back("loaded " + Name());
  }
};

// Makes its own list the current log for as long as it lives. It has to be declared before the
// probes: locals are destroyed in reverse order, so the probes' last entries still find the list
// there.
struct Log {
  std::vector<std::string> entries;
  Log() { g_log = &entries; }
  ~Log() { g_log = nullptr; }
};

TEST(ComponentModel, LoadingWritesInOrderThenLoadedForEachThenOwner) {
  Log log;
  Probe owner(nullptr, "owner");
  // Probes created inside the callback share their owner's loading state, so their writes are
  // marked as loading. Loaded comes only after the callback is done, in order of creation, with
  // the owner last.
  LoadStored(owner, [](Probe& o) {
    auto* a = new Probe(&o, "a");
    a->SetValue(1);
    auto* b = new Probe(&o, "b");
    b->SetValue(2);
    a->SetValue(3);
  });
  EXPECT_EQ(log.entries, (std::vector<std::string>{"a = 1 loading", "b = 2 loading", "a = 3 loading", "loaded a",
                                                   "loaded b", "loaded owner"}));
  EXPECT_FALSE(owner.Loading());
  EXPECT_FALSE(owner.Components(0)->Loading());
}

TEST(ComponentModel, DestructionDetachesEachOwnedComponentFirstLastCreatedFirst) {
  Log log;
  {
    // The inner scope ends the owner while the log is still in place, so its destruction can be
    // read afterwards.
    Probe owner(nullptr, "owner");
    new Probe(&owner, "a");
    new Probe(&owner, "b");
    // Component names are found without regard to case, and Components counts from 0 in order of
    // creation.
    EXPECT_EQ(owner.FindComponent("B"), owner.Components(1));
  }
  // The owner's own destructor body runs first; its components go after.
  EXPECT_EQ(log.entries,
            (std::vector<std::string>{"destroy owner detached", "destroy b detached", "destroy a detached"}));
}

TEST(ComponentModel, DesigningStateReachesOwnedAndNewComponents) {
  Probe owner(nullptr, "owner");
  auto* a = new Probe(&owner, "a");
  // The state is set once on the owner: a existed before and has to be told, while b is created
  // later and has to take it over on joining.
  owner.SetDesigning(true);
  EXPECT_TRUE(a->Designing());
  auto* b = new Probe(&owner, "b");
  EXPECT_TRUE(b->Designing());
  // Deleting an owned component takes it off its owner's list, so the owner does not delete it a
  // second time at the end.
  delete a;
  EXPECT_EQ(owner.ComponentCount(), 1);
}

class Core : public ::testing::Test {
 protected:
  sim::SimMachine m;
};

TEST_F(Core, WindowProceduresCanBeReplacedAndChained) {
  std::vector<std::string> seen;
  // MakeWindowProc turns a lambda with captures into a value that SetWindowLongA accepts as a
  // window procedure. This one answers WM_USER with 7 and passes the rest on.
  WNDPROC first = MakeWindowProc([&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    seen.push_back("first " + std::to_string(msg));
    return msg == WM_USER ? 7 : DefWindowProcA(h, msg, w, l);
  });
  HWND h = CreateWindowExA(0, "TTest", "Test", WS_CAPTION, 0, 0, 100, 100);
  SetWindowLongA(h, GWL_WNDPROC, first);
  // The hook captures this by reference because the procedure it must call is known only once
  // SetWindowLongA has returned the one it replaced.
  WNDPROC old = 0;
  WNDPROC hook = MakeWindowProc([&](HWND hh, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    seen.push_back("hook " + std::to_string(msg));
    return CallWindowProcA(old, hh, msg, w, l) + 1;
  });
  old = SetWindowLongA(h, GWL_WNDPROC, hook);
  EXPECT_EQ(old, first);
  // The hook runs first, calls the old procedure and adds one to its answer: 7 + 1 = 8. WM_USER is
  // 1024 in the log.
  EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 8);
  EXPECT_EQ(seen, (std::vector<std::string>{"hook 1024", "first 1024"}));
  EXPECT_EQ(GetWindowLongA(h, GWL_WNDPROC), hook);
  // WM_CLOSE reaches DefWindowProcA, which destroys the window.
  SendMessageA(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(Core, FindWindowMatchesClassAndCaptionWithoutCaseInZOrder) {
  HWND a = CreateWindowExA(0, "Shell_TrayWnd", "", 0, 0, 0, 10, 10);
  HWND b = CreateWindowExA(0, "TApplication", "Lumbra", 0, 0, 0, 10, 10);
  EXPECT_EQ(FindWindowA("Shell_TrayWnd", nullptr), a);
  EXPECT_EQ(FindWindowA(nullptr, "LUMBRA"), b);
  EXPECT_EQ(FindWindowA("shell_traywnd", nullptr), 0u);  // class names compare exactly here
  // The desktop's window is provided by the simulated shell, so marking that role absent must make
  // the search come back empty.
  m.shell.roles[ShellRole::Desktop].present = false;
  EXPECT_EQ(FindWindowA("Progman", nullptr), 0u);
  char name[33];
  // The size includes the closing zero, so a buffer of 6 takes five characters of the name, and
  // the count returned leaves the zero out.
  EXPECT_EQ(GetClassNameA(a, name, 6), 5);
  EXPECT_STREQ(name, "Shell");
}

TEST_F(Core, TopMostBandStaysAboveNormalWindows) {
  HWND a = CreateWindowExA(0, "A", "a", 0, 0, 0, 10, 10);
  HWND b = CreateWindowExA(0, "B", "b", 0, 0, 0, 10, 10);
  // A new window goes on top, so the next one below b is the older a.
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, 0x13);
  EXPECT_TRUE(IsTopMost(a));
  EXPECT_TRUE(m.display.windows[a].topMost);
  HWND c = CreateWindowExA(0, "C", "c", 0, 0, 0, 10, 10);
  // The newest window c goes to the top of the normal band only, under a, which is in the topmost
  // one.
  EXPECT_EQ(EnumWindowsInZOrder(), (std::vector<HWND>{a, c, b}));
  SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, 0x13);
  EXPECT_FALSE(IsTopMost(a));
  EXPECT_EQ(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(Core, StyleChangeKeepsOuterRectAndGrowsClient) {
  HWND h = CreateWindowExA(0, "T", "t", WS_CAPTION | WS_SYSMENU, 10, 20, 152, 276);
  RECT r;
  GetClientRect(h, &r);
  // The frame is part of the outer size: 152 - 6 = 146 across and 276 - 3 - 18 - 3 = 252 down.
  EXPECT_EQ(r.width(), 146);   // 3 + 3 frame
  EXPECT_EQ(r.height(), 252);  // 3 + 18 caption + 3
  // Without the caption style the frame goes as well, so the client area takes the full 276 rows
  // while the window's outer rectangle stays where it was.
  SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) & ~static_cast<LONG>(WS_CAPTION));
  GetClientRect(h, &r);
  EXPECT_EQ(r.height(), 276);
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{10, 20, 162, 296}));
}

TEST_F(Core, PostedMessagesRunInOrderWhenServed) {
  std::vector<UINT> got;
  HWND h = CreateWindowExA(0, "T", "t", 0, 0, 0, 1, 1);
  SetWindowLongA(h, GWL_WNDPROC, MakeWindowProc([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
                   got.push_back(msg);
                   // Posted while the first message is being handled, this one lines up behind
                   // WM_USER + 1, which is already waiting, and is still run by the same Serve.
                   if (msg == WM_USER) PostMessageA(h, WM_USER + 2, 0, 0);
                   return 0;
                 }));
  PostMessageA(h, WM_USER, 0, 0);
  PostMessageA(h, WM_USER + 1, 0, 0);
  EXPECT_TRUE(got.empty());
  m.Serve();
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2}));
  // Posting to a handle that is no window is refused at once.
  EXPECT_FALSE(PostMessageA(0x12345, WM_USER, 0, 0));
}

TEST_F(Core, TimersTickOnTheVirtualClockWithoutBacklog) {
  TTimer timer(nullptr);
  std::vector<std::uint64_t> ticks;
  timer.OnTimer = [&](TObject*) { ticks.push_back(m.Now()); };
  timer.SetInterval(100);
  std::uint64_t start = m.Now();
  // Of the 350 ms, 300 give three ticks. The remaining 50 must not count towards the tick after
  // the timer is switched on again, which needs a full 100.
  m.Advance(350);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{start + 100, start + 200, start + 300}));
  timer.SetEnabled(false);
  m.Advance(1000);
  EXPECT_EQ(ticks.size(), 3u);
  // Re-enabling starts a fresh interval.
  timer.SetEnabled(true);
  m.Advance(99);
  EXPECT_EQ(ticks.size(), 3u);
  m.Advance(1);
  EXPECT_EQ(ticks.size(), 4u);
  // Interval 0 stops the ticks.
  timer.SetInterval(0);
  m.Advance(1000);
  EXPECT_EQ(ticks.size(), 4u);
}

// A thread that stalls for several intervals gets one late tick, then the
// next a whole interval after it: no burst to catch up.
TEST_F(Core, ATimerStalledPastItsIntervalTicksOnceLate) {
  TTimer timer(nullptr);
  std::vector<std::uint64_t> ticks;
  timer.OnTimer = [&](TObject*) { ticks.push_back(m.Now()); };
  timer.SetInterval(100);
  const std::uint64_t start = m.Now();
  // The clock is moved by hand because Advance would serve the timers on the way and no stall
  // would arise.
  m.clock.now += 550;  // nothing served meanwhile
  m.Serve();
  m.Serve();
  // The late tick came at 550 and the next is counted from there, at 650 and not at 600. After 99
  // ms more, at 649, there is still only one.
  m.Advance(99);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{start + 550}));
  m.Advance(1);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{start + 550, start + 650}));
}

// The host is woken once for timers due close together: each may be late
// by a tenth of its interval, never early.
TEST_F(Core, TimersDueCloseTogetherShareOneWakeUp) {
  HWND h = CreateWindowExA(0, "T", "t", 0, 0, 0, 1, 1);
  const std::uint64_t t0 = m.Now();
  EXPECT_FALSE(NextTimerWake());
  SetTimer(h, 1, 100);  // due t0+100, may wait until +110
  m.Advance(37);
  SetTimer(h, 2, 1000);  // due t0+1037, may wait until +1137
  // The expected times fit one rule: take the earliest moment at which some timer can wait no
  // longer, then the last due time not after it. Here that limit is 110, and the last due time up
  // to it is 100.
  EXPECT_EQ(NextTimerWake(), t0 + 100);
  // The clock now stands at 1036. The limits are 1110 and 1137, so the wake-up may go to 1100,
  // although the earliest due time is 1037.
  m.Advance(999);  // timer 1 next due at +1100: timer 2 waits for it
  ASSERT_EQ(NextTimerDue(), t0 + 1037);
  EXPECT_EQ(NextTimerWake(), t0 + 1100);
  SetTimer(h, 3, 10);  // due t0+1046, may wait only until +1047
  EXPECT_EQ(NextTimerWake(), t0 + 1046);
  KillTimer(h, 3);
  KillTimer(h, 1);
  EXPECT_EQ(NextTimerWake(), t0 + 1037);  // alone, a timer is woken for on time
  DestroyWindow(h);
}

TEST_F(Core, TimersKeepTickingWhileAMessageBoxIsOnScreen) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(100);
  // Starts at a count no timer can reach, so the test also fails if the box never appears.
  int ticksSeenInBox = -1;
  m.display.onMessageBox = [&](const sim::SimMessageBox&) {
    // The box blocks ShowException until the handler returns, so the five ticks at intervals of
    // 100 ms must come from within that call.
    m.Advance(500);  // the user reads the box for half a second
    ticksSeenInBox = ticks;
    return IDOK;
  };
  Application()->ShowException("boom");
  EXPECT_EQ(ticksSeenInBox, 5);
}

TEST_F(Core, ErrorReportShowsTextWithFullStopTitleAndErrorIcon) {
  Application()->SetTitle("Lumbra");
  TTimer timer(nullptr);
  // The exception leaves the timer's handler and must be caught by the message handling, which
  // shows one box for each failed tick.
  timer.OnTimer = [](TObject*) { throw EConvertError("'x' is not a valid integer value"); };
  timer.SetInterval(100);
  m.Advance(100);
  ASSERT_EQ(m.display.messageBoxes.size(), 1u);
  auto& box = m.display.messageBoxes[0];
  EXPECT_EQ(box.text, "'x' is not a valid integer value.");
  EXPECT_EQ(box.caption, "Lumbra");
  EXPECT_EQ(box.type, MB_OK | MB_ICONERROR);
  // The program goes on: the next tick reports again.
  m.Advance(100);
  EXPECT_EQ(m.display.messageBoxes.size(), 2u);
}

class TestForm : public TForm {
 public:
  explicit TestForm(TComponent* owner) : TForm(owner, "TTestForm") {
    SetBorderStyle(TBorderStyle::bsSingle);
    SetCaption("Test");
    SetClientWidth(389);
    SetClientHeight(252);
  }
};

TEST_F(Core, FormGeometryHasWin32SemanticsAndReachesTheDisplay) {
  TestForm* f = nullptr;
  Application()->CreateForm(f);
  HWND h = f->Handle();
  EXPECT_EQ(f->ClientWidth(), 389);
  // The frame adds 3 on each side and the caption 18 at the top, so a client area of 389 x 252
  // gives a window of 395 x 276.
  EXPECT_EQ(f->Width(), 389 + 6);
  EXPECT_EQ(f->Height(), 252 + 6 + 18);
  // Setting the client width must leave the client height at 252, and the display has to learn of
  // each change without being asked.
  f->SetClientWidth(146);
  f->SetTop(0);
  f->SetLeft(0);
  auto& w = m.display.windows[h];
  EXPECT_EQ(w.clientWidth, 146);
  EXPECT_EQ(w.clientHeight, 252);
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(w.top, 0);
  EXPECT_EQ(w.caption, "Test");
  EXPECT_EQ(GetWindowCaption(h), "Test");
  // The window manager moved it: the form follows.
  HostWindowMoved(h, 30, 40);
  EXPECT_EQ(f->Left(), 30);
  EXPECT_EQ(f->Top(), 40);
}

// Two monitors side by side, the primary with a panel along its bottom.
TEST_F(Core, MonitorsAnswerForRectanglesAndWindowsAsWin32Does) {
  // Monitor handles are positions in this list counted from 1, so 1 is the primary and 0 means no
  // monitor.
  m.display.attached = {HostMonitor{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 740}},
                        HostMonitor{RECT{1024, 0, 2304, 1024}, RECT{1024, 0, 2304, 1024}}};
  const struct Case {
    RECT r;
    DWORD flags;
    HMONITOR expected;
  } cases[] = {
      {{10, 10, 100, 100}, MONITOR_DEFAULTTONULL, 1},
      {{1000, 0, 1100, 10}, MONITOR_DEFAULTTONULL, 2},  // more of it on the second
      {{3000, 0, 3100, 10}, MONITOR_DEFAULTTONULL, 0},
      {{3000, 0, 3100, 10}, MONITOR_DEFAULTTOPRIMARY, 1},
      {{3000, 0, 3100, 10}, MONITOR_DEFAULTTONEAREST, 2},
      {{-500, 900, -400, 950}, MONITOR_DEFAULTTONEAREST, 1},
      {{500, 1100, 600, 1200}, MONITOR_DEFAULTTONEAREST, 1},  // 332 below the primary; farther from the second
  };
  for (const Case& c : cases)
    EXPECT_EQ(MonitorFromRect(&c.r, c.flags), c.expected) << c.r.left << "," << c.r.top << " flags " << c.flags;

  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfoA(1, &info));
  EXPECT_EQ(info.rcMonitor, (RECT{0, 0, 1024, 768}));
  EXPECT_EQ(info.rcWork, (RECT{0, 0, 1024, 740}));
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  ASSERT_TRUE(GetMonitorInfoA(2, &info));
  EXPECT_EQ(info.dwFlags, 0u);
  EXPECT_FALSE(GetMonitorInfoA(3, &info));
  EXPECT_FALSE(GetMonitorInfoA(0, &info));

  HWND h = CreateWindowExA(0, "Test", "", 0, 1500, 100, 200, 100);
  EXPECT_EQ(MonitorFromWindow(h, MONITOR_DEFAULTTONULL), 2u);
  // A handle that is no window gets 0 even when the nearest monitor is asked for.
  EXPECT_EQ(MonitorFromWindow(h + 1000, MONITOR_DEFAULTTONEAREST), 0u);
  std::vector<HMONITOR> met;
  // The clip lies wholly left of column 1024, so only the first monitor is visited.
  const RECT clip{1000, 0, 1010, 10};
  EnumDisplayMonitors(&clip, [&](HMONITOR mon, const RECT&) {
    met.push_back(mon);
    return TRUE;
  });
  EXPECT_EQ(met, (std::vector<HMONITOR>{1}));
  met.clear();
  EnumDisplayMonitors(nullptr, [&](HMONITOR mon, const RECT&) {
    met.push_back(mon);
    return TRUE;
  });
  EXPECT_EQ(met, (std::vector<HMONITOR>{1, 2}));

  m.display.attached.clear();
  EXPECT_EQ(MonitorFromRect(&cases[0].r, MONITOR_DEFAULTTONEAREST), 0u);
}

TEST_F(Core, ClosingTheMainFormEndsTheLoopAndAskedFormsMayRefuse) {
  TestForm* main = nullptr;
  TestForm* other = nullptr;
  Application()->Initialize();
  Application()->CreateForm(main);
  Application()->CreateForm(other);
  EXPECT_EQ(Application()->MainForm(), main);
  bool allow = false;
  // The flag is captured by reference, so changing it later changes the answer to the next
  // request.
  main->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
  // The window system asks; the message loop runs.
  PostMessageA(main->Handle(), WM_CLOSE, 0, 0);
  // The first close is refused, which leaves nothing to end the loop, so the limit on the
  // machine's clock is what brings Run back.
  m.clock.runLimitMs = 1000;
  Application()->Run();
  EXPECT_FALSE(Application()->Terminated());
  EXPECT_TRUE(m.display.windows[main->Handle()].visible);
  allow = true;
  PostMessageA(main->Handle(), WM_CLOSE, 0, 0);
  Application()->Run();
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_EQ(Application()->ExitCode(), 0);
  // Closing another form only hides it.
  other->Show();
  other->Close();
  EXPECT_FALSE(other->Visible());
}

TEST_F(Core, ExceptionInOnCreateIsReportedAndCreationGoesOn) {
  struct Failing : TForm {
    explicit Failing(TComponent* o) : TForm(o) {
      // The handler is set in the constructor, so it is in place when CreateForm raises the event.
      // The form pointer must still be filled in after the exception.
      OnCreate = [](TObject*) { throw ERegistryException("Failed to get data for 'update'"); };
    }
  };
  Failing* f = nullptr;
  Application()->CreateForm(f);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(m.display.messageBoxes.size(), 1u);
  EXPECT_EQ(m.display.messageBoxes[0].text, "Failed to get data for 'update'.");
}

TEST_F(Core, MinimizeTakesWindowsOffScreenAndRestoreBringsThemBack) {
  TestForm* f = nullptr;
  Application()->Initialize();
  Application()->CreateForm(f);
  f->Show();
  Application()->Minimize();
  // The main form stands in on screen for the application's window: it is
  // hidden, and minimized where the window system shows it.
  EXPECT_FALSE(IsWindowVisible(f->Handle()));
  EXPECT_TRUE(m.display.windows[f->Handle()].minimized);
  EXPECT_TRUE(IsIconic(Application()->Handle()));
  Application()->Restore();
  EXPECT_TRUE(m.display.windows[f->Handle()].visible);
  EXPECT_FALSE(m.display.windows[f->Handle()].minimized);
  EXPECT_FALSE(IsIconic(Application()->Handle()));
  // Restoring also brings the main form to the front instead of only showing it again.
  EXPECT_EQ(m.display.foreground, f->Handle());
}

TEST_F(Core, RightClickOnAControlShowsTheNearestMenuAndTheChoiceRunsAfterwards) {
  TestForm* f = nullptr;
  Application()->CreateForm(f);
  TPopupMenu menu(nullptr);
  auto* sub = new TMenuItem(&menu);
  sub->SetCaption("Windows");
  menu.Items()->Add(sub);
  auto* hide = new TMenuItem(&menu);
  hide->SetCaption("Hide &Taskbar");
  hide->SetChecked(true);
  sub->Add(hide);
  int clicks = 0;
  hide->OnClick = [&](TObject*) { ++clicks; };
  f->SetPopupMenu(&menu);
  auto* child = new TWinControl(f);
  child->SetParent(f);
  child->SetBounds(10, 10, 50, 50);
  // Stands in for the user: it finds the command by its caption in the submenu and returns it as
  // the choice. The handler must not have run while the menu is open.
  m.display.onPopupMenu = [&](const sim::SimPopup& p) {
    EXPECT_EQ(clicks, 0);
    return sim::FindMenuCommand(p.items, "Hide &Taskbar");
  };
  // The point is inside the child, which has no menu of its own, so the search goes up to the
  // form, and PopupComponent names the form.
  HostSendMessage(f->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
  HostSendMessage(f->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
  ASSERT_EQ(m.display.popups.size(), 1u);
  ASSERT_EQ(m.display.popups[0].items.size(), 1u);
  // The check mark and the nesting have to reach the display's copy of the menu.
  EXPECT_TRUE(m.display.popups[0].items[0].children[0].checked);
  EXPECT_EQ(menu.PopupComponent(), f);
  EXPECT_EQ(clicks, 0);
  // The choice is only queued when the menu closes, so the click handler runs once messages are
  // served.
  m.Serve();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace lumbra
