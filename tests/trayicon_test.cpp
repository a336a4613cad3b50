// The tray icon component and the shell's notify-icon service on the
// simulated machine: what reaches the notification area, when, and how
// mouse actions on the icon come back as events.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/platform.h"
#include "platform/core/user/shellapi.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/menus.h"
#include "platform/linux/qt_notification_area.h"
#include "platform/sim/sim_machine.h"
#include "shell/TrayIcon.h"

namespace lumbra {
namespace {

using Op = sim::SimNotificationArea::Op;
using Call = sim::SimNotificationArea::Call;

QImage solid(QRgb colour, int size = 16) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(colour);
  return img;
}

class TrayIconTest : public ::testing::Test {
 protected:
  TTrayIcon& Make() {
    tic = std::make_unique<TTrayIcon>(&form);
    return *tic;
  }
  const std::vector<Call>& Calls() const { return m.tray.calls; }
  // The icon as the notification area shows it now.
  const NotifyIconState* Shown() const {
    auto it = m.tray.icons.find({tic->Handle(), 0});
    return it == m.tray.icons.end() ? nullptr : &it->second;
  }
  void Mouse(UINT msg) {
    // The shell posts; the component sees it when the queue is served.
    ASSERT_TRUE(m.tray.Mouse(tic->Handle(), 0, msg));
    m.Serve();
  }

  sim::SimMachine m;
  TComponent form{nullptr};
  std::unique_ptr<TTrayIcon> tic;
};

// ------------------------------------------------------------------ the record

TEST_F(TrayIconTest, ActivatingAddsTheRecordAsTheShellExpectsIt) {
  TTrayIcon& t = Make();
  EXPECT_TRUE(Calls().empty());  // nothing is shown at creation
  ASSERT_TRUE(IsWindow(t.Handle()));
  EXPECT_FALSE(IsWindowVisible(t.Handle()));
  EXPECT_TRUE(t.Icon()->Empty());

  t.SetToolTip("CPU");
  t.SetActive(true);
  const NOTIFYICONDATA& d = t.IconData();
  EXPECT_EQ(d.cbSize, 88u);
  EXPECT_EQ(d.hWnd, t.Handle());
  EXPECT_EQ(d.uID, 0u);
  EXPECT_EQ(d.uFlags, 7u);
  EXPECT_EQ(d.uCallbackMessage, 0x401u);
  EXPECT_EQ(d.hIcon, 0u);  // the icon is still empty
  char tip[64] = {'C', 'P', 'U'};
  EXPECT_EQ(std::memcmp(d.szTip, tip, sizeof tip), 0);  // terminated, the rest zero

  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].op, Op::Add);
  ASSERT_NE(Shown(), nullptr);
  EXPECT_EQ(Shown()->callbackMessage, WM_TRAYNOTIFY);
  EXPECT_EQ(Shown()->tip, "CPU");
}

TEST_F(TrayIconTest, ToolTipKeepsAtMostSixtyTwoCharacters) {
  TTrayIcon& t = Make();
  t.SetActive(true);
  const std::string hundred(100, 'x');
  const std::string sixtyTwo = std::string(61, 'y') + "z";
  struct Case {
    std::string written, kept;
  } cases[] = {
      {hundred, hundred.substr(0, 62)}, {sixtyTwo, sixtyTwo}, {std::string(63, 'w'), std::string(62, 'w')}, {"", ""}};
  for (const Case& c : cases) {
    t.SetToolTip(c.written);
    EXPECT_EQ(t.ToolTip(), c.kept);
    EXPECT_EQ(std::string(t.IconData().szTip), c.kept);
    EXPECT_EQ(Calls().back().op, Op::Modify);
    EXPECT_EQ(Shown()->tip, c.kept);
  }
  // Sixty-two bytes of UTF-8, never half a character.
  const std::string euro = "\xE2\x82\xAC";
  t.SetToolTip(std::string(60, 'x') + euro);
  EXPECT_EQ(t.ToolTip(), std::string(60, 'x'));
  t.SetToolTip(std::string(59, 'x') + euro + "y");
  EXPECT_EQ(t.ToolTip(), std::string(59, 'x') + euro);
  EXPECT_EQ(std::string(t.IconData().szTip), std::string(59, 'x') + euro);
}

// ------------------------------------------------------------------ writes

TEST_F(TrayIconTest, ActiveWritesSendOnlyOnChange) {
  TTrayIcon& t = Make();
  t.SetActive(false);
  EXPECT_TRUE(Calls().empty());
  t.SetToolTip("tip");
  t.SetActive(true);
  t.SetActive(true);
  ASSERT_EQ(Calls().size(), 1u);
  t.SetActive(false);
  t.SetActive(false);
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[1].op, Op::Remove);
  EXPECT_EQ(Shown(), nullptr);
}

TEST_F(TrayIconTest, ShowDesigningStaysFalseAtRunTime) {
  TTrayIcon& t = Make();
  t.SetShowDesigning(true);
  EXPECT_FALSE(t.ShowDesigning());
  EXPECT_TRUE(Calls().empty());
}

TEST_F(TrayIconTest, IconWriteCopiesThePictureAndSendsIt) {
  TTrayIcon& t = Make();
  t.SetToolTip("t");
  t.SetActive(true);
  t.SetIcon(t.Icon());  // its own picture: nothing to do
  EXPECT_EQ(Calls().size(), 1u);

  auto other = std::make_unique<TIcon>();
  other->SetImage(solid(0xFFFF0000));
  t.SetIcon(other.get());
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[1].op, Op::Modify);
  HICON sent = Calls()[1].state.icon;
  ASSERT_NE(sent, 0u);
  EXPECT_EQ(IconImage(sent).pixel(0, 0), 0xFFFF0000u);
  // A copy: the given icon stays the caller's, and may go.
  other.reset();
  EXPECT_EQ(t.Icon()->Image().pixel(0, 0), 0xFFFF0000u);
}

TEST_F(TrayIconTest, PictureChangedInPlaceTravelsWithTheNextTip) {
  TTrayIcon& t = Make();
  t.SetToolTip("a");
  t.SetActive(true);
  t.Icon()->SetImage(solid(0xFF00FF00));
  EXPECT_EQ(Calls().size(), 1u);  // not by itself
  t.SetToolTip("b");
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(IconImage(Shown()->icon).pixel(1, 1), 0xFF00FF00u);
  EXPECT_EQ(Shown()->tip, "b");
}

TEST_F(TrayIconTest, WritesWhileInactiveAreKeptAndShownByTheLaterAdd) {
  TTrayIcon& t = Make();
  TIcon picture;
  picture.SetImage(solid(0xFF0000FF));
  t.SetToolTip("later");
  t.SetIcon(&picture);
  EXPECT_TRUE(Calls().empty());
  t.SetActive(true);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].op, Op::Add);
  EXPECT_EQ(Calls()[0].state.tip, "later");
  EXPECT_EQ(IconImage(Calls()[0].state.icon).pixel(0, 0), 0xFF0000FFu);
}

TEST_F(TrayIconTest, AddWithoutTipIsFollowedByOneModifyWithTheIconOfThatMoment) {
  TTrayIcon& t = Make();
  t.SetActive(true);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].state.icon, 0u);
  t.Icon()->SetImage(solid(0xFF123456));  // arrives before the queue is served
  EXPECT_EQ(Calls().size(), 1u);
  m.Serve();
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[1].op, Op::Modify);
  EXPECT_EQ(IconImage(Calls()[1].state.icon).pixel(0, 0), 0xFF123456u);
  m.Serve();
  EXPECT_EQ(Calls().size(), 2u);

  // With a tip at the add there is nothing to refresh.
  TTrayIcon other(nullptr);
  other.SetToolTip("x");
  other.SetActive(true);
  m.Serve();
  EXPECT_EQ(Calls().size(), 3u);
}

// A form stores Active before Icon and reads the stored picture into the
// icon in place: the add carries an empty slot, nothing more is sent while
// the form is read, and the refresh the add posted carries the picture.
TEST_F(TrayIconTest, FormLoadingOrderActiveThenIcon) {
  TIcon stored;
  stored.SetImage(solid(0xFFABCDEF, 32));
  TTrayIcon& t = Make();
  LoadStored(t, [&](TTrayIcon& c) {
    c.SetActive(true);
    c.SetShowDesigning(false);
    c.Icon()->Assign(&stored);
  });
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].op, Op::Add);
  EXPECT_EQ(Calls()[0].state.icon, 0u);
  m.Serve();
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[1].op, Op::Modify);
  EXPECT_EQ(IconImage(Calls()[1].state.icon).pixel(5, 5), 0xFFABCDEFu);
}

// An icon drawn at several sizes reaches the tray with all of them.
TEST_F(TrayIconTest, EverySizeOfThePictureReachesTheTray) {
  TTrayIcon& t = Make();
  TIcon two;
  two.SetImages({solid(0xFFFF0000, 32), solid(0xFF0000FF, 16)});
  t.SetToolTip("t");
  t.SetActive(true);
  t.SetIcon(&two);
  ASSERT_EQ(Calls().size(), 2u);
  const std::vector<QImage>& sent = Calls()[1].pictures;
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], solid(0xFFFF0000, 32));
  EXPECT_EQ(sent[1], solid(0xFF0000FF, 16));
}

// ------------------------------------------------------------------ mouse

TEST_F(TrayIconTest, ClicksBecomeEventsAndOtherMouseMessagesAreIgnored) {
  TTrayIcon& t = Make();
  std::vector<std::string> log;
  t.OnClick = [&](TObject* s) { log.push_back(s == &t ? "click" : "click from elsewhere"); };
  t.OnDblClick = [&](TObject* s) { log.push_back(s == &t ? "dbl" : "dbl from elsewhere"); };
  t.SetToolTip("t");
  t.SetActive(true);

  // A double click as the shell reports it.
  Mouse(WM_LBUTTONUP);
  Mouse(WM_LBUTTONDBLCLK);
  Mouse(WM_LBUTTONUP);
  EXPECT_EQ(log, (std::vector<std::string>{"click", "dbl", "click"}));

  log.clear();
  for (UINT msg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP})
    Mouse(msg);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(m.display.popups.empty());
}

TEST_F(TrayIconTest, OtherMessagesGetTheDefaultHandling) {
  TTrayIcon& t = Make();
  EXPECT_EQ(SendMessageA(t.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(SendMessageA(t.Handle(), WM_TRAYNOTIFY, 0, WM_LBUTTONUP), 0);
}

TEST_F(TrayIconTest, RightClickWithoutMenuOrHandlerDoesNothing) {
  TTrayIcon& t = Make();
  t.SetToolTip("t");
  t.SetActive(true);
  Mouse(WM_RBUTTONUP);
  EXPECT_TRUE(m.display.popups.empty());
  EXPECT_EQ(m.display.foreground, 0u);
}

TEST_F(TrayIconTest, RightClickWithOnlyAHandlerGivesTheEventAtTheCursor) {
  TTrayIcon& t = Make();
  std::vector<std::string> log;
  t.OnRightClick = [&](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
    EXPECT_EQ(s, &t);
    EXPECT_EQ(b, TMouseButton::mbRight);
    EXPECT_EQ(shift, TShiftState{});
    log.push_back(std::to_string(x) + "," + std::to_string(y));
  };
  t.SetToolTip("t");
  t.SetActive(true);
  m.display.cursor = POINT{1000, 750};
  Mouse(WM_RBUTTONUP);
  EXPECT_EQ(log, (std::vector<std::string>{"1000,750"}));
  EXPECT_TRUE(m.display.popups.empty());
}

TEST_F(TrayIconTest, RightClickShowsTheMenuAtTheCursorThenGivesTheEvent) {
  Application()->Initialize();
  TPopupMenu pop(&form);
  auto* restore = new TMenuItem(&form);
  restore->SetCaption("&Restore");
  pop.Items()->Add(restore);

  TTrayIcon& t = Make();
  t.SetPopupMenu(&pop);
  t.SetToolTip("t");
  t.SetActive(true);

  std::vector<std::string> log;
  restore->OnClick = [&](TObject*) { log.push_back("restore"); };
  t.OnRightClick = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    log.push_back("event " + std::to_string(x) + "," + std::to_string(y));
  };
  // Waiting messages are handled before the menu opens.
  WNDPROC proc = MakeWindowProc([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_USER + 77) log.push_back("waiting message");
    return 0;
  });
  HWND other = CreateWindowExA(0, "Other", "", WS_POPUP, 0, 0, 0, 0, HostWindowKind::Hidden);
  SetWindowLongA(other, GWL_WNDPROC, proc);
  m.display.onPopupMenu = [&](const sim::SimPopup& p) {
    log.push_back("menu at " + std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(m.display.foreground, Application()->Handle());
    m.display.cursor = POINT{1, 1};  // the mouse moves while the menu is open
    return sim::FindMenuCommand(p.items, "&Restore");
  };

  m.display.cursor = POINT{900, 740};
  ASSERT_TRUE(m.tray.Mouse(t.Handle(), 0, WM_RBUTTONUP));
  PostMessageA(other, WM_USER + 77, 0, 0);
  m.Serve();
  EXPECT_EQ(log, (std::vector<std::string>{"waiting message", "menu at 900,740", "event 900,740", "restore"}));
  DestroyWindow(other);
  FreeWindowProc(proc);
}

// A host that shows the menu itself asks for it: the items as the menu's
// OnPopup left them, nothing shown or brought forward, no right click; the
// command the host posts later runs the item.
TEST_F(TrayIconTest, AHostThatShowsTheMenuItselfIsGivenItsItems) {
  Application()->Initialize();
  TPopupMenu pop(&form);
  auto* restore = new TMenuItem(&form);
  restore->SetCaption("&Restore");
  pop.Items()->Add(restore);
  std::vector<std::string> log;
  pop.OnPopup = [&](TObject*) {
    log.push_back("popup");
    restore->SetChecked(true);
  };
  restore->OnClick = [&](TObject*) { log.push_back("restore"); };

  TTrayIcon& t = Make();
  t.OnRightClick = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("right click"); };
  t.SetToolTip("t");
  t.SetActive(true);
  EXPECT_FALSE(NotifyIconMenuOf(t.Handle(), 0)) << "no menu yet";
  t.SetPopupMenu(&pop);
  const HWND foreground = m.display.foreground;

  const std::optional<NotifyIconMenu> menu = NotifyIconMenuOf(t.Handle(), 0);
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->items.size(), 1u);
  EXPECT_EQ(menu->items[0].caption, "&Restore");
  EXPECT_TRUE(menu->items[0].checked);
  EXPECT_TRUE(m.display.popups.empty());
  EXPECT_EQ(m.display.foreground, foreground);
  EXPECT_EQ(log, std::vector<std::string>{"popup"});

  PostMessageA(menu->owner, WM_COMMAND, menu->items[0].command, 0);
  m.Serve();
  EXPECT_EQ(log, (std::vector<std::string>{"popup", "restore"}));
}

TEST_F(TrayIconTest, MenuThatGoesAwayIsNoLongerShown) {
  TTrayIcon& t = Make();
  auto* pop = new TPopupMenu(&form);
  t.SetPopupMenu(pop);
  delete pop;
  EXPECT_EQ(t.PopupMenu(), nullptr);
  t.SetToolTip("t");
  t.SetActive(true);
  Mouse(WM_RBUTTONUP);
  EXPECT_TRUE(m.display.popups.empty());
}

// ------------------------------------------------------------------ failures and lifetime

TEST_F(TrayIconTest, FailuresOfTheTrayChangeNoState) {
  m.tray.available = false;
  TTrayIcon& t = Make();
  t.SetToolTip("t");
  t.SetActive(true);
  EXPECT_TRUE(t.Active());
  t.SetToolTip("u");
  EXPECT_EQ(t.ToolTip(), "u");
  tic.reset();
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[0].op, Op::Add);
  EXPECT_EQ(Calls()[1].op, Op::Modify);
  EXPECT_EQ(Calls()[2].op, Op::Remove);
  for (const Call& c : Calls()) EXPECT_FALSE(c.ok);
}

TEST_F(TrayIconTest, DestructionDeletesOnlyAShownIcon) {
  TTrayIcon& quiet = Make();
  HWND h = quiet.Handle();
  tic.reset();
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(IsWindow(h));

  TTrayIcon& shown = Make();
  shown.SetToolTip("t");
  shown.SetActive(true);
  h = shown.Handle();
  form.DestroyComponents();  // the form takes it down
  tic.release();
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[1].op, Op::Remove);
  EXPECT_EQ(Calls()[1].state.window, h);
  EXPECT_TRUE(m.tray.icons.empty());
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(TrayIconTest, DesignModeShowsOnlyWhatShowDesigningSays) {
  form.SetDesigning(true);
  TTrayIcon& t = Make();
  ASSERT_TRUE(t.Designing());
  t.SetActive(true);  // stored only
  EXPECT_TRUE(t.Active());
  EXPECT_TRUE(Calls().empty());
  t.SetActive(false);
  EXPECT_TRUE(Calls().empty());

  t.SetShowDesigning(true);
  t.SetShowDesigning(true);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].op, Op::Add);
  t.SetToolTip("design");  // Active is False: not sent
  m.Serve();               // nor by the refresh
  EXPECT_EQ(Calls().size(), 1u);
  t.SetActive(true);
  t.SetToolTip("sent");
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[1].state.tip, "sent");

  tic.reset();
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[2].op, Op::Remove);

  // Active alone shows nothing in design mode, so nothing is deleted.
  TTrayIcon& hidden = Make();
  hidden.SetActive(true);
  tic.reset();
  EXPECT_EQ(Calls().size(), 3u);
}

// ------------------------------------------------------------------ the service

NOTIFYICONDATA record(HWND h, UINT flags, UINT callback, HICON icon, const char* tip) {
  NOTIFYICONDATA d{};
  d.cbSize = sizeof d;
  d.hWnd = h;
  d.uID = 3;
  d.uFlags = flags;
  d.uCallbackMessage = callback;
  d.hIcon = icon;
  std::strncpy(d.szTip, tip, sizeof d.szTip - 1);
  return d;
}

TEST(ShellNotifyIcon, OnlyTheFlaggedFieldsAreTaken) {
  sim::SimMachine m;
  const std::pair<HWND, UINT> key{0x1234, 3};
  NOTIFYICONDATA d = record(0x1234, NIF_TIP, 0x500, 0x99, "first");
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
  EXPECT_EQ(m.tray.icons[key].callbackMessage, 0u);
  EXPECT_EQ(m.tray.icons[key].icon, 0u);
  EXPECT_EQ(m.tray.icons[key].tip, "first");

  d = record(0x1234, NIF_ICON | NIF_MESSAGE, 0x501, 0x42, "ignored");
  ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &d));
  EXPECT_EQ(m.tray.icons[key].callbackMessage, 0x501u);
  EXPECT_EQ(m.tray.icons[key].icon, 0x42u);
  EXPECT_EQ(m.tray.icons[key].tip, "first");

  // A tip filling the whole field without a terminator: 63 characters.
  d = record(0x1234, NIF_TIP, 0, 0, "");
  std::memset(d.szTip, 'q', sizeof d.szTip);
  ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &d));
  EXPECT_EQ(m.tray.icons[key].tip, std::string(63, 'q'));
  EXPECT_EQ(m.tray.icons[key].icon, 0x42u);

  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d));  // already there
  EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &d));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &d));

  // Once deleted, a new add starts from an empty slot.
  d = record(0x1234, NIF_MESSAGE, 0x502, 0x43, "");
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
  EXPECT_EQ(m.tray.icons[key].tip, "");
  EXPECT_EQ(m.tray.icons[key].icon, 0u);
}

TEST(ShellNotifyIcon, BadRecordsAndMissingTrayFailQuietly) {
  NOTIFYICONDATA d = record(0x1234, NIF_TIP, 0, 0, "x");
  if (!HasPlatform()) {
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d));
  }
  {
    sim::SimMachine m;
    d.cbSize = 87;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d));
    d.cbSize = 88;
    EXPECT_FALSE(Shell_NotifyIconA(7, &d));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, nullptr));
    EXPECT_TRUE(m.tray.calls.empty());
  }
  struct NoTray : Backend {
    NoTray() { install(Platform{}); }
    ~NoTray() override { uninstall(); }
  } bare;
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d));
}

// What the desktop's tray is handed: each size as drawn, so a 16-pixel slot
// shows the 16 x 16 drawing, not the 32 x 32 one scaled down.
TEST(QtNotificationArea, TrayIsGivenEverySizeAsDrawn) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "needs a GUI application";
  sim::SimMachine m;
  TIcon two;
  two.SetImages({solid(0xFFFF0000, 32), solid(0xFF0000FF, 16)});
  const QIcon icon = linuxp::TrayPicture(two.Handle());
  const QList<QSize> sizes = icon.availableSizes();
  EXPECT_EQ(sizes.size(), 2);
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage().pixel(8, 8), 0xFF0000FFu);
  EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().pixel(8, 8), 0xFFFF0000u);

  // An empty slot keeps its place with one transparent picture.
  const QIcon empty = linuxp::TrayPicture(0);
  ASSERT_EQ(empty.availableSizes(), QList<QSize>{QSize(16, 16)});
  EXPECT_EQ(qAlpha(empty.pixmap(QSize(16, 16)).toImage().pixel(3, 3)), 0);
}

// Without a tray (the offscreen platform has none) the add fails quietly, as
// the shell's would; the icon waits for a tray, so it can still be changed
// and taken away.
TEST(QtNotificationArea, WithoutATrayTheAddFailsAndTheIconWaits) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "needs a GUI application";
  if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "a tray is available here";
  sim::SimMachine m;
  linuxp::QtNotificationArea area;
  NotifyIconState s;
  s.window = 0x1234;
  s.callbackMessage = WM_TRAYNOTIFY;
  s.tip = "tip";
  EXPECT_FALSE(area.present());
  EXPECT_FALSE(area.add(s));
  EXPECT_FALSE(area.add(s));
  EXPECT_TRUE(area.modify(s));
  EXPECT_TRUE(area.remove(s.window, s.id));
  EXPECT_FALSE(area.modify(s));
}

}  // namespace
}  // namespace lumbra
