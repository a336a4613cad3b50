// The single-instance guard on the simulated machine: the first copy takes
// the marker and answers wake-ups on the application's window; a later copy
// wakes it and ends while its main window is still being read, with what
// had acted by then undone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/lumbra98.h"
#include "platform/core/platform.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/halt.h"
#include "platform/sim/sim_machine.h"
#include "shell/OnlyOpenOnce.h"
#include "shell/TrayIcon.h"
#include "tests/shipped_files.h"

namespace lumbra {
namespace {

constexpr const char* kName = "Lumbra.Test.Instance";
constexpr const char* kTitle = "Guard Test";

// Keeps every window ever put on screen and every bringing to the front.
class RecordingDisplay : public sim::SimDisplay {
 public:
  void setVisible(HWND h, bool visible) override {
    if (visible) shown.push_back(h);
    SimDisplay::setVisible(h, visible);
  }
  void setForeground(HWND h) override {
    foregrounds.push_back(h);
    SimDisplay::setForeground(h);
  }
  std::vector<HWND> shown;
  std::vector<HWND> foregrounds;
};

// How the next GuardedForm is stored.
struct Stored {
  std::string uniqueString = kName;
  bool isAppVisible = true;
  bool designing = false;
  bool activeTrayIconBefore = false;
};
Stored g_stored;
int g_created = 0;

class GuardedForm : public TForm {
 public:
  explicit GuardedForm(TComponent* owner) : TForm(owner, "TGuardedForm") {
    if (g_stored.designing) SetDesigning(true);
    BeginLoading();
    SetCaption("Guarded");
    OnCreate = [](TObject*) { ++g_created; };
    if (g_stored.activeTrayIconBefore) {
      tray = new TTrayIcon(this);
      tray->SetActive(true);
    }
    guard = new TOnlyOpenOnce(this);
    guard->SetUniqueString(g_stored.uniqueString);
    guard->SetIsAppVisible(g_stored.isAppVisible);
    EndLoading();
  }
  TTrayIcon* tray = nullptr;
  TOnlyOpenOnce* guard = nullptr;
};

class OnlyOpenOnceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentPlatform().display = &display;
    g_stored = Stored{};
    g_created = 0;
    Application()->SetTitle(kTitle);
    Application()->Initialize();
    app = Application()->Handle();
    appProc = GetWindowLongA(app, GWL_WNDPROC);
  }
  void TearDown() override {
    Form1 = nullptr;
    Form2 = nullptr;
  }
  void Create() { Application()->CreateForm(form); }
  // The first copy's message loop has started.
  void Running() {
    if (Application()->ShowMainForm()) form->Show();
    display.foregrounds.clear();
  }
  // A later copy's wake-up arrives and is served.
  void WakeUp(const std::string& name = kName) {
    ASSERT_TRUE(m.instances.Deliver(name));
    m.Serve();
  }
  HWND Main() { return form->Handle(); }

  RecordingDisplay display;  // outlives the machine, which uses it going down
  sim::SimMachine m;
  GuardedForm* form = nullptr;
  HWND app = 0;
  WNDPROC appProc = 0;
};

TEST_F(OnlyOpenOnceTest, TheFirstCopyShowsItselfAndListensOnTheApplicationWindow) {
  Create();
  EXPECT_EQ(m.instances.claims, std::vector<std::string>{kName});
  EXPECT_TRUE(Application()->ShowMainForm());
  EXPECT_TRUE(IsWindowVisible(app));
  EXPECT_NE(GetWindowLongA(app, GWL_WNDPROC), appProc);
  EXPECT_EQ(g_created, 1);
  EXPECT_TRUE(display.messageBoxes.empty());

  // Other messages still reach the application's own handling.
  SendMessageA(app, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(Application()->Minimized());

  // Gone with its form: the application window's procedure and the marker
  // are given back.
  delete form;
  EXPECT_EQ(GetWindowLongA(app, GWL_WNDPROC), appProc);
  EXPECT_EQ(m.instances.releases, std::vector<std::string>{kName});
  EXPECT_TRUE(m.instances.held.empty());
}

TEST_F(OnlyOpenOnceTest, AWakeUpRestoresAMinimizedCopyAndBringsItsMainWindowToTheFront) {
  Create();
  Running();
  Application()->Minimize();
  ASSERT_FALSE(IsWindowVisible(Main()));
  WakeUp();
  EXPECT_FALSE(IsIconic(app));
  EXPECT_FALSE(Application()->Minimized());
  EXPECT_TRUE(IsWindowVisible(Main()));
  EXPECT_FALSE(display.windows[Main()].minimized);
  EXPECT_EQ(display.foreground, Main());
}

TEST_F(OnlyOpenOnceTest, AWakeUpOfACopyOnScreenOnlyBringsItToTheFrontOncePerDelivery) {
  Create();
  Running();
  WakeUp();
  EXPECT_EQ(display.foregrounds, std::vector<HWND>{Main()});
  EXPECT_FALSE(IsIconic(app));
  WakeUp();
  EXPECT_EQ(display.foregrounds, (std::vector<HWND>{Main(), Main()}));
  // Handled by the guard alone: the message goes no further.
  EXPECT_EQ(SendMessageA(app, RegisterWindowMessageA(kName), 0, 0), 0);
}

TEST_F(OnlyOpenOnceTest, WithIsAppVisibleFalseTheCopyStaysOutOfSightAndIsNotBroughtForward) {
  g_stored.isAppVisible = false;
  Create();
  EXPECT_FALSE(Application()->ShowMainForm());
  EXPECT_FALSE(IsWindowVisible(app));
  Running();
  EXPECT_TRUE(display.shown.empty());

  WakeUp();
  EXPECT_TRUE(display.foregrounds.empty());

  // Minimized: restored, with nothing added to what the application's own
  // restoring does.
  form->Show();
  Application()->Minimize();
  display.foregrounds.clear();
  Application()->Restore();
  const std::vector<HWND> byRestoreAlone = display.foregrounds;
  Application()->Minimize();
  display.foregrounds.clear();
  WakeUp();
  EXPECT_FALSE(IsIconic(app));
  EXPECT_TRUE(IsWindowVisible(Main()));
  EXPECT_EQ(display.foregrounds, byRestoreAlone);
}

TEST_F(OnlyOpenOnceTest, WithoutAUniqueStringTheTitleNamesTheMarkerAndTheMessage) {
  g_stored.uniqueString = "";
  Create();
  EXPECT_EQ(form->guard->UniqueString(), kTitle);
  EXPECT_EQ(m.instances.claims, std::vector<std::string>{kTitle});
  Running();
  WakeUp(kTitle);
  EXPECT_EQ(display.foregrounds, std::vector<HWND>{Main()});
}

TEST_F(OnlyOpenOnceTest, AMarkerThatCannotBeMadeLetsTheCopyRunUnreported) {
  m.instances.failClaims = true;
  Create();
  EXPECT_TRUE(Application()->ShowMainForm());
  EXPECT_TRUE(IsWindowVisible(app));
  EXPECT_NE(GetWindowLongA(app, GWL_WNDPROC), appProc);
  EXPECT_EQ(g_created, 1);
  EXPECT_TRUE(display.messageBoxes.empty());
  EXPECT_TRUE(m.instances.posts.empty());
  delete form;
  EXPECT_EQ(GetWindowLongA(app, GWL_WNDPROC), appProc);
  EXPECT_TRUE(m.instances.releases.empty());
}

TEST_F(OnlyOpenOnceTest, ALaterCopyWakesTheFirstAndEndsWithWhatActedUndone) {
  m.instances.heldByPeer.insert(kName);
  g_stored.activeTrayIconBefore = true;
  int code = RunProgram([this] {
    Create();
    Application()->Run();
    return 7;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(Application()->MainForm(), nullptr);
  EXPECT_EQ(g_created, 0) << "nothing after the guard runs";
  EXPECT_TRUE(display.shown.empty());
  ASSERT_EQ(m.instances.posts.size(), 1u);
  EXPECT_EQ(m.instances.posts[0].name, kName);
  EXPECT_EQ(m.instances.posts[0].w, 0u);
  EXPECT_EQ(m.instances.posts[0].l, 0);
  // The tray icon made active while the form was read went with it.
  ASSERT_EQ(m.tray.calls.size(), 2u);
  EXPECT_EQ(m.tray.calls[0].op, sim::SimNotificationArea::Op::Add);
  EXPECT_EQ(m.tray.calls[1].op, sim::SimNotificationArea::Op::Remove);
  EXPECT_TRUE(m.tray.icons.empty());
  // The other copy's marker is the other copy's.
  EXPECT_TRUE(m.instances.releases.empty());
  EXPECT_EQ(GetWindowLongA(app, GWL_WNDPROC), appProc);
}

TEST_F(OnlyOpenOnceTest, InDesignModeOnlyTheNameIsFilledIn) {
  g_stored.designing = true;
  g_stored.uniqueString = "";
  Create();
  EXPECT_EQ(form->guard->UniqueString(), kTitle);
  EXPECT_TRUE(m.instances.claims.empty());
  EXPECT_TRUE(Application()->ShowMainForm());
  EXPECT_EQ(GetWindowLongA(app, GWL_WNDPROC), appProc);
  delete form;
  EXPECT_TRUE(m.instances.releases.empty());
}

TEST_F(OnlyOpenOnceTest, ASecondCopyOfTheProgramEndsUnseenAndWakesTheFirst) {
  ShipIconFiles(m.process.files);
  m.instances.heldByPeer.insert("Lumbra.SystemHealthMonitor.Instance");
  EXPECT_EQ(RunProgram(LumbraMain), 0);
  EXPECT_TRUE(display.shown.empty());
  EXPECT_TRUE(display.messageBoxes.empty());
  EXPECT_EQ(Form1, nullptr);
  EXPECT_EQ(Form2, nullptr) << "the about window is never made";
  EXPECT_FALSE(m.user.hasKey("Software\\lumbra")) << "no setting read or written";
  ASSERT_EQ(m.instances.posts.size(), 1u);
  EXPECT_EQ(m.instances.posts[0].name, "Lumbra.SystemHealthMonitor.Instance");
  EXPECT_TRUE(m.tray.icons.empty());
}

// The program's end takes the application object down with its forms: the
// guard going with them must not bring up a new one.
TEST(OnlyOpenOnceEnd, AFirstCopyGoingDownLeavesNoApplicationBehind) {
  g_stored = Stored{};
  {
    sim::SimMachine m;
    GuardedForm* form = nullptr;
    Application()->Initialize();
    Application()->CreateForm(form);
    ASSERT_FALSE(m.instances.held.empty());
  }
  EXPECT_EQ(ApplicationIfAny(), nullptr);
}

}  // namespace
}  // namespace lumbra
