// The X11 panel and desktop provider on a real X server. The first tests,
// with a real window manager and panel, run only when
// LUMBRA_X11_TEST_DISPLAY names a throw-away desktop (they take its panel
// off and put it back), e.g.:
//
//   scripts/desktop.sh sh -c 'LUMBRA_X11_TEST_DISPLAY=$DISPLAY
//     build/lumbra_tests --gtest_filter=X11ShellWindowsLive.*'
//
// scripts/test.sh runs them so in its end-to-end stage, where a skip fails.
//
// They watch the server through a connection of their own, not through the
// provider: map states, the window manager's client list and work area, and
// where the panel sits. The last starts a server of its own (Xvfb) when
// there is one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/linux/hidden_windows_record.h"
#include "platform/linux/x11_shell_windows.h"
#include "tests/child_process.h"
#include "tests/temp_tree.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;
using linuxp::HiddenWindowsNote;
using linuxp::X11ShellWindows;

constexpr auto kPatience = std::chrono::seconds(5);
constexpr auto kPollPause = std::chrono::milliseconds(10);

struct Place {
  int x, y, width, height;
  bool operator==(const Place&) const = default;
};

class X11ShellWindowsLive : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* d = std::getenv("LUMBRA_X11_TEST_DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "LUMBRA_X11_TEST_DISPLAY names no throw-away desktop";
    display = d;
    c = xcb_connect(d, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c)) << "can't reach " << display;
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    clientList = atom("_NET_CLIENT_LIST");
    workArea = atom("_NET_WORKAREA");
    windowType = atom("_NET_WM_WINDOW_TYPE");
    typeDock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    for (std::uint32_t w : values(root, clientList, XCB_ATOM_WINDOW))
      if (isDock(w)) panel = w;
    if (!panel) GTEST_SKIP() << "no panel on " << display;
    ASSERT_TRUE(WaitFor([&] { return viewable(panel); })) << "the panel isn't on screen";
    initialArea = values(root, workArea, XCB_ATOM_CARDINAL);
    initialPlace = place(panel);
  }

  void TearDown() override {
    if (!c) return;
    // A failed test doesn't leave the desktop without its panel.
    if (panel && mapState(panel) == XCB_MAP_STATE_UNMAPPED) {
      xcb_map_window(c, panel);
      xcb_flush(c);
      WaitFor([&] { return viewable(panel); });
    }
    xcb_disconnect(c);
  }

  std::uint32_t atom(const char* name) {
    auto* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  }
  std::vector<std::uint32_t> values(std::uint32_t w, std::uint32_t property, std::uint32_t type) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr);
    std::vector<std::uint32_t> v;
    if (r && r->format == 32) {
      auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
      v.assign(data, data + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return v;
  }
  bool isDock(std::uint32_t w) {
    const auto types = values(w, windowType, XCB_ATOM_ATOM);
    return std::find(types.begin(), types.end(), typeDock) != types.end();
  }
  int mapState(std::uint32_t w) {
    auto* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const int state = r ? r->map_state : -1;
    std::free(r);
    return state;
  }
  bool viewable(std::uint32_t w) { return mapState(w) == XCB_MAP_STATE_VIEWABLE; }
  bool listed(std::uint32_t w) {
    const auto clients = values(root, clientList, XCB_ATOM_WINDOW);
    return std::find(clients.begin(), clients.end(), w) != clients.end();
  }
  Place place(std::uint32_t w) {
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    auto* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    Place p{at ? at->dst_x : -1, at ? at->dst_y : -1, size ? size->width : -1, size ? size->height : -1};
    std::free(at);
    std::free(size);
    return p;
  }
  // The window manager and the panel answer in their own time.
  bool WaitFor(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      std::this_thread::sleep_for(kPollPause);
    }
    return true;
  }
  // Whether the panel is back as it was: on screen, managed, a dock at its
  // old place, its strut kept out of the work area again.
  void ExpectPanelBack() {
    EXPECT_TRUE(WaitFor([&] {
      return viewable(panel) && listed(panel) && values(root, workArea, XCB_ATOM_CARDINAL) == initialArea;
    })) << "the panel didn't come back as it was";
    EXPECT_TRUE(isDock(panel));
    EXPECT_EQ(place(panel), initialPlace);
  }
  std::uint32_t makeWindow(xcb_connection_t* on, bool dock, bool overrideRedirect) {
    return makeWindow(on, dock ? typeDock : 0, overrideRedirect);
  }
  std::uint32_t makeWindow(xcb_connection_t* on, std::uint32_t type, bool overrideRedirect) {
    const std::uint32_t w = xcb_generate_id(on);
    const std::uint32_t mask = XCB_CW_OVERRIDE_REDIRECT;
    const std::uint32_t value = overrideRedirect ? 1 : 0;
    xcb_create_window(on, XCB_COPY_FROM_PARENT, w, root, 10, 10, 50, 20, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, mask, &value);
    if (type) xcb_change_property(on, XCB_PROP_MODE_REPLACE, w, windowType, XCB_ATOM_ATOM, 32, 1, &type);
    xcb_flush(on);
    return w;
  }
  std::string note() const { return (dir / "hidden-windows").string(); }

  std::string display;
  xcb_connection_t* c = nullptr;
  std::uint32_t root = 0, clientList = 0, workArea = 0, windowType = 0, typeDock = 0;
  std::uint32_t panel = 0;
  std::vector<std::uint32_t> initialArea;
  Place initialPlace{};
  TempTree dir{"x11-shell"};
};

TEST_F(X11ShellWindowsLive, TakesThePanelOffAndPutsItBackWhereItWas) {
  X11ShellWindows shell(c, display, note());
  EXPECT_TRUE(shell.present(ShellRole::Panel));
  EXPECT_TRUE(shell.shown(ShellRole::Panel));

  ASSERT_TRUE(shell.setShown(ShellRole::Panel, false));
  EXPECT_EQ(mapState(panel), XCB_MAP_STATE_UNMAPPED);
  // The window manager lets it go and gives its strut back to the work area.
  EXPECT_TRUE(WaitFor([&] { return !listed(panel); }));
  EXPECT_TRUE(WaitFor([&] { return values(root, workArea, XCB_ATOM_CARDINAL) != initialArea; }));
  EXPECT_FALSE(shell.shown(ShellRole::Panel));
  EXPECT_TRUE(shell.present(ShellRole::Panel));
  const HiddenWindowsNote noted = linuxp::ReadHiddenWindows(note());
  ASSERT_EQ(noted.state, HiddenWindowsNote::State::Read);
  EXPECT_EQ(noted.record.panel, std::vector<std::uint32_t>{panel});
  EXPECT_EQ(noted.record.pid, static_cast<int>(getpid()));
  // Hiding what is already off changes nothing.
  EXPECT_TRUE(shell.setShown(ShellRole::Panel, false));
  EXPECT_EQ(linuxp::ReadHiddenWindows(note()).record.panel, std::vector<std::uint32_t>{panel});

  ASSERT_TRUE(shell.setShown(ShellRole::Panel, true));
  ExpectPanelBack();
  EXPECT_TRUE(shell.shown(ShellRole::Panel));
  EXPECT_FALSE(fs::exists(note()));
  EXPECT_FALSE(shell.setShown(ShellRole::Panel, true)) << "nothing is left to put back";
}

TEST_F(X11ShellWindowsLive, PutsBackOnlyWhatItTookAndNeverTouchesItsOwnWindows) {
  xcb_connection_t* other = xcb_connect(display.c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  const std::uint32_t parkedDock = makeWindow(other, true, true);  // another client's dock, off already
  const std::uint32_t plain = makeWindow(other, false, true);      // not a dock
  xcb_map_window(other, plain);
  const std::uint32_t ownDock = makeWindow(c, true, true);  // a dock of the provider's own connection
  xcb_map_window(c, ownDock);
  xcb_flush(other);
  xcb_flush(c);
  ASSERT_TRUE(WaitFor([&] { return viewable(plain) && viewable(ownDock); }));

  {
    X11ShellWindows shell(c, display, note());
    ASSERT_TRUE(shell.setShown(ShellRole::Panel, false));
    EXPECT_EQ(mapState(panel), XCB_MAP_STATE_UNMAPPED);
    EXPECT_TRUE(viewable(ownDock));
    EXPECT_TRUE(viewable(plain));
    EXPECT_EQ(linuxp::ReadHiddenWindows(note()).record.panel, std::vector<std::uint32_t>{panel});
    ASSERT_TRUE(shell.setShown(ShellRole::Panel, true));
    ExpectPanelBack();
    EXPECT_EQ(mapState(parkedDock), XCB_MAP_STATE_UNMAPPED);
  }
  xcb_destroy_window(c, ownDock);
  xcb_flush(c);
  xcb_disconnect(other);
}

TEST_F(X11ShellWindowsLive, TheDesktopWindowGoesAndComesBackManaged) {
  // A desktop window of another client, as a file manager draws its icons in.
  xcb_connection_t* other = xcb_connect(display.c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  const std::uint32_t desktop = makeWindow(other, atom("_NET_WM_WINDOW_TYPE_DESKTOP"), false);
  xcb_map_window(other, desktop);
  xcb_flush(other);
  ASSERT_TRUE(WaitFor([&] { return viewable(desktop) && listed(desktop); }));

  {
    X11ShellWindows shell(c, display, note());
    EXPECT_TRUE(shell.present(ShellRole::Desktop));
    EXPECT_TRUE(shell.shown(ShellRole::Desktop));
    ASSERT_TRUE(shell.setShown(ShellRole::Desktop, false));
    EXPECT_EQ(mapState(desktop), XCB_MAP_STATE_UNMAPPED);
    EXPECT_TRUE(WaitFor([&] { return !listed(desktop); }));
    EXPECT_TRUE(viewable(panel)) << "the panel is another role";
    EXPECT_EQ(linuxp::ReadHiddenWindows(note()).record.desktop, std::vector<std::uint32_t>{desktop});
    EXPECT_FALSE(shell.shown(ShellRole::Desktop));
    ASSERT_TRUE(shell.setShown(ShellRole::Desktop, true));
    EXPECT_TRUE(WaitFor([&] { return viewable(desktop) && listed(desktop); }));
    EXPECT_FALSE(fs::exists(note()));
  }
  xcb_disconnect(other);  // its window goes with it
}

TEST_F(X11ShellWindowsLive, WhatIsStillOffComesBackWhenTheProviderGoes) {
  {
    X11ShellWindows shell(c, display, note());
    ASSERT_TRUE(shell.setShown(ShellRole::Panel, false));
    EXPECT_TRUE(WaitFor([&] { return !listed(panel); }));
  }
  ExpectPanelBack();
  EXPECT_FALSE(fs::exists(note()));
}

TEST_F(X11ShellWindowsLive, AKilledHidersPanelComesBackAtTheNextStartNotBefore) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t hider = fork();
  ASSERT_GE(hider, 0);
  if (hider == 0) {
    // Another copy of the program: hides the panel, then waits to be killed.
    close(ready[0]);
    xcb_connection_t* own = xcb_connect(display.c_str(), nullptr);
    X11ShellWindows shell(own, display, note());
    const char ok = shell.setShown(ShellRole::Panel, false) ? '1' : '0';
    std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));  // the unmap has arrived
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  const bool told = read(ready[0], &ok, 1) == 1;
  close(ready[0]);
  if (!told || ok != '1') {
    kill(hider, SIGKILL);
    waitpid(hider, nullptr, 0);
    FAIL() << "the hiding process couldn't hide the panel";
  }
  EXPECT_EQ(mapState(panel), XCB_MAP_STATE_UNMAPPED);
  EXPECT_EQ(linuxp::ReadHiddenWindows(note()).record.pid, hider);

  // While the copy that hid it runs, a start leaves its panel alone.
  { X11ShellWindows whileAlive(c, display, note()); }
  EXPECT_EQ(mapState(panel), XCB_MAP_STATE_UNMAPPED);
  EXPECT_EQ(linuxp::ReadHiddenWindows(note()).state, HiddenWindowsNote::State::Read);

  kill(hider, SIGKILL);
  ASSERT_EQ(waitpid(hider, nullptr, 0), hider);
  EXPECT_EQ(mapState(panel), XCB_MAP_STATE_UNMAPPED) << "a killed process puts nothing back itself";

  X11ShellWindows nextStart(c, display, note());
  ExpectPanelBack();
  EXPECT_FALSE(fs::exists(note()));
  EXPECT_FALSE(nextStart.setShown(ShellRole::Panel, true)) << "what it put back is not its own to put back again";
}

// ---- the display the program's own command line names -----------------------

// A server of the test's own (Xvfb, no window manager) with a dock on it, and
// the panel hider run as the program runs: the note names the display Qt
// connected to, so the next start on that display puts a killed hider's
// panel back, whatever $DISPLAY the first start had.
class X11OwnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "no Xvfb to start a server of the test's own";
    server = std::make_unique<ChildProcess>(
        std::vector<std::string>{"sh", "-c", "exec Xvfb -displayfd 1 -nolisten tcp -screen 0 320x240x24 2>/dev/null"});
    const std::optional<std::string> number = server->readLine(kServerPatience);
    ASSERT_TRUE(number && !number->empty()) << "Xvfb didn't start";
    display = ":" + *number;
    c = xcb_connect(display.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c)) << "can't reach " << display;
    const std::uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    dock = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, dock, root, 0, 0, 320, 20, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::uint32_t type = Atom("_NET_WM_WINDOW_TYPE"), typeDock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dock, type, XCB_ATOM_ATOM, 32, 1, &typeDock);
    xcb_map_window(c, dock);
    ASSERT_EQ(MapState(), XCB_MAP_STATE_VIEWABLE);

    chmod(runtime.path().c_str(), 0700);
    Keep("DISPLAY");
    Keep("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  }
  void TearDown() override {
    if (c) xcb_disconnect(c);
    // Ended, not killed: the server takes its socket and lock file away.
    if (server) {
      server->kill(SIGTERM);
      server->wait();
    }
    for (const auto& [name, value] : kept) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }

  static bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
      const std::size_t end = std::min(dirs.find(':', start), dirs.size());
      if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
      start = end + 1;
    }
    return false;
  }
  void Keep(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    kept.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  std::uint32_t Atom(const char* name) {
    auto* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  }
  // A round trip: the hider syncs with the server before it answers.
  int MapState() {
    auto* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, dock), nullptr);
    const int state = r ? r->map_state : -1;
    std::free(r);
    return state;
  }
  static std::unique_ptr<ChildProcess> StartHider(const std::vector<std::string>& qtOptions) {
    std::vector<std::string> argv{BuiltProgram("lumbra_panel_hider")};
    argv.insert(argv.end(), qtOptions.begin(), qtOptions.end());
    auto hider = std::make_unique<ChildProcess>(argv);
    EXPECT_EQ(hider->readLine(), "ready");
    return hider;
  }
  std::string note() const { return (runtime / "lumbra" / "hidden-windows").string(); }

  static constexpr std::chrono::seconds kServerPatience{10};
  std::unique_ptr<ChildProcess> server;
  std::string display;
  xcb_connection_t* c = nullptr;
  std::uint32_t dock = 0;
  TempTree runtime{"x11-own-server"};
  std::vector<std::pair<std::string, std::optional<std::string>>> kept;
};

TEST_F(X11OwnServer, AKilledHidersPanelComesBackOnTheDisplayItsCommandLineNamed) {
  const struct {
    const char* what;
    std::optional<std::string> environment;  // $DISPLAY of the first start
    std::string option;                      // its -display
  } cases[] = {
      {"$DISPLAY unset", std::nullopt, display},
      {"$DISPLAY another server's", ":4095", display + ".0"},
      {"$DISPLAY alone", display, ""},
  };
  for (const auto& start : cases) {
    fs::remove(note());
    xcb_map_window(c, dock);
    ASSERT_EQ(MapState(), XCB_MAP_STATE_VIEWABLE);
    start.environment ? setenv("DISPLAY", start.environment->c_str(), 1) : unsetenv("DISPLAY");
    std::vector<std::string> options;
    if (!start.option.empty()) options = {"-display", start.option};
    auto hider = StartHider(options);
    hider->writeLine("hide");
    ASSERT_EQ(hider->readLine(), "true") << start.what;
    EXPECT_EQ(MapState(), XCB_MAP_STATE_UNMAPPED) << start.what;
    EXPECT_EQ(linuxp::ReadHiddenWindows(note()).record.display, display) << start.what;
    hider->kill(SIGKILL);
    hider->wait();

    // The next start, from the desktop's session on that display.
    setenv("DISPLAY", display.c_str(), 1);
    const auto next = StartHider({});
    EXPECT_EQ(MapState(), XCB_MAP_STATE_VIEWABLE) << start.what << ": the panel didn't come back";
    EXPECT_FALSE(fs::exists(note())) << start.what;
  }
}

}  // namespace
}  // namespace lumbra
