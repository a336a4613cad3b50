"""End-to-end checks of the main window's commands on the real desktop.

Each menu item is chosen from a real right click on the window; the panel
is tint2's, hidden and shown again by "Hide &Taskbar"; the tray icon is
tint2's XEmbed tray. The system bus is a private one started here, with a
stand-in for systemd-logind that records what it is asked: nothing reaches
the machine's own logind. The help viewer is a recording stand-in for
xdg-open on PATH.
"""
import argparse
import os
import re
import signal
import subprocess
import time

from e2e_checks import CheckFailed, STEP_TIMEOUT, START_TIMEOUT, read_text, run, wait_for
from e2e_session import Session
from x_queries import client_list, pixels, prop, prop_ints, screenshot, window_pid, wininfo

# Where a right click opens the window's menu: the lamps' panel of the
# narrow window, counted from the client area's right edge (a wide window
# may reach past the screen's left edge).
MENU_POINT_FROM_RIGHT = (76, 195)
# A point on the title band, the band's top-left corner in the client area,
# and how far a drag takes the pointer. At the first move the window jumps
# so that the band's corner comes under the pointer, then it follows.
TITLE_BAND_POINT = (20, 12)
TITLE_BAND_CORNER = (1, 1)
DRAG = (60, 40)
WIDE_CLIENT_WIDTH = 389
# The "&Title Off" text button, in the client area, and how soon after the
# window maps it is clicked, in seconds (one start each).
TITLE_BUTTON = (30, 215)
TITLE_OFF_AFTER_MAP = (0.5, 0.6, 0.7, 0.8, 0.9)
# The "&More Info" text button; a display scale, the place saved for it in
# the window's own pixels (top, left), and a pause for each command's frame.
MORE_INFO_BUTTON = (108, 215)
SCALE = 2
SCALED_PLACE = (51, 101)
SCALED_COMMAND_PAUSE = 0.5
# Drawn at the screen's resolution, the window's text leaves at least this
# many of its 2 x 2 pixel blocks of more than one colour (the 1x picture
# enlarged leaves none).
SHARP_MIXED_BLOCKS = 200
# Keys that choose each item once the menu is open: the "Windows" submenu
# is the first item; the others by their accelerators.
WINDOWS_SUBMENU = ["Down", "Right"]
MENU_KEYS = {
    "Hide &Taskbar": WINDOWS_SUBMENU + ["t"],
    "&Reboot Windows": WINDOWS_SUBMENU + ["r"],
    "&Exit Windows": WINDOWS_SUBMENU + ["e"],
    "&Expand": ["e"],
    "&Restore": ["r"],
    "&Minimize": ["m"],
    "&Help": ["h"],
    "E&xit": ["x"],
}
BUS_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "dbus", "private-bus.conf")


class CommandsSession(Session):
    def __init__(self, args):
        args = argparse.Namespace(**vars(args))
        args.out = os.path.join(args.out, "commands")
        super().__init__(args)
        self.bus = None
        self.logind = None

    # --- the stand-ins ---------------------------------------------------

    def prepare(self):
        super().prepare()
        bin_dir = os.path.join(self.out, "bin")
        os.makedirs(bin_dir, exist_ok=True)
        self.opened = os.path.join(self.out, "opened.txt")
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done >> "%s"\n' % self.opened)
        os.chmod(opener, 0o755)
        self.env["PATH"] = bin_dir + os.pathsep + self.env.get("PATH", "")
        self.start_private_system_bus()

    def start_private_system_bus(self):
        address = "unix:path=" + os.path.join(self.out, "system_bus_socket")
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + BUS_CONFIG, "--address=" + address, "--nofork",
             "--print-address"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = self.bus.stdout.readline().strip()
        if not address:
            raise CheckFailed("the private system bus did not start")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = address
        self.calls = os.path.join(self.out, "logind-calls.txt")
        standin = os.path.join(os.path.dirname(os.path.abspath(self.args.binary)), "lumbra_login1_standin")
        self.logind = subprocess.Popen(
            [standin, "--address", address, "--record", self.calls],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        # The stand-in says when it owns its name.
        if not self.logind.stdout.readline():
            raise CheckFailed("the logind stand-in did not come up on the private bus")

    def logind_calls(self):
        return read_text(self.calls).splitlines() if os.path.exists(self.calls) else []

    # --- what a person does ----------------------------------------------

    def frame_pos(self):
        info = wininfo(self.window)
        ext = prop_ints(self.window, "_NET_FRAME_EXTENTS") or [0, 0, 0, 0]
        return info["abs_x"] - ext[0], info["abs_y"] - ext[2]

    def choose(self, item):
        """A right click on the window, then the keys of the menu item."""
        self.wait_settled()
        info = wininfo(self.window)
        point = (info["abs_x"] + info["width"] - MENU_POINT_FROM_RIGHT[0], info["abs_y"] + MENU_POINT_FROM_RIGHT[1])
        run("xdotool", "mousemove", "--sync", *map(str, point), "click", "3", check=True)
        if not wait_for(self.popup_menus, STEP_TIMEOUT):
            screenshot(os.path.join(self.out, "no-menu.png"))
            raise CheckFailed("a right click on the window opened no menu (window 0x%x %r, pointer %s, lumbra windows %s)" % (
                self.window, wininfo(self.window), run("xdotool", "getmouselocation").strip(),
                run("xdotool", "search", "--pid", str(self.proc.pid)).split()))
        for key in MENU_KEYS[item]:
            run("xdotool", "key", key, check=True)
            time.sleep(0.1)
        if not wait_for(lambda: not self.popup_menus(), STEP_TIMEOUT):
            raise CheckFailed("the menu stayed open after choosing %r" % item)

    def wait_settled(self):
        """Until the window has stayed in one place for a moment: the window
        manager animates a window coming back from the minimized state."""
        last = [None]

        def probe():
            info = wininfo(self.window)
            place = info and (info["abs_x"], info["abs_y"], info["width"], info["map_state"])
            settled = place == last[0]
            last[0] = place
            time.sleep(0.2)
            return settled
        wait_for(probe, STEP_TIMEOUT)

    def on_screen(self, client_point):
        info = wininfo(self.window)
        return info["abs_x"] + client_point[0], info["abs_y"] + client_point[1]

    def states(self):
        return prop(self.window, "_NET_WM_STATE") or ""

    def viewable(self, window):
        info = wininfo(window)
        return bool(info and info["map_state"] == "IsViewable")

    def panel_shown(self):
        return self.viewable(self.panel)

    # --- the checks ------------------------------------------------------

    def check_start_without_taskbar_entry(self):
        self.prepare()
        self.start()
        self.check_window_appears()
        if not wait_for(lambda: "_NET_WM_STATE_SKIP_TASKBAR" in self.states(), STEP_TIMEOUT):
            raise CheckFailed("the window keeps a taskbar entry: %r" % self.states())
        if not self.panel_shown():
            raise CheckFailed("tint2's panel is not shown at the start")

    def check_hide_taskbar(self):
        self.choose("Hide &Taskbar")
        if not wait_for(lambda: not self.panel_shown(), STEP_TIMEOUT):
            raise CheckFailed("tint2's panel is still on screen")
        screenshot(os.path.join(self.out, "taskbar-hidden.png"))
        self.choose("Hide &Taskbar")
        if not wait_for(self.panel_shown, STEP_TIMEOUT):
            raise CheckFailed("tint2's panel did not come back at the second choice")

    def check_killed_hider_panel_comes_back(self):
        self.choose("Hide &Taskbar")
        if not wait_for(lambda: not self.panel_shown(), STEP_TIMEOUT):
            raise CheckFailed("tint2's panel is still on screen")
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()
        time.sleep(0.5)
        if self.panel_shown():
            raise CheckFailed("the panel came back without a new start (nothing to test)")
        self.proc = None
        self.start()
        self.check_window_appears()
        if not wait_for(self.panel_shown, STEP_TIMEOUT):
            raise CheckFailed("the next start did not show the panel again")

    def check_expand(self):
        # At the screen's left edge, where the first start puts it, there is
        # no room on the left: the window grows to the right, and the second
        # "&Expand" brings it back where it began.
        before = wininfo(self.window)
        self.choose("&Expand")

        def wide():
            info = wininfo(self.window)
            return info if info and info["width"] == WIDE_CLIENT_WIDTH else None
        info = wait_for(wide, STEP_TIMEOUT)
        if not info:
            raise CheckFailed("the client is %r wide after \"&Expand\"" % wininfo(self.window)["width"])
        if info["abs_x"] != before["abs_x"]:
            raise CheckFailed("the left edge moved from %d to %d at the screen's edge" %
                              (before["abs_x"], info["abs_x"]))
        self.choose("&Expand")
        if not wait_for(lambda: (wininfo(self.window)["width"], wininfo(self.window)["abs_x"]) ==
                        (before["width"], before["abs_x"]), STEP_TIMEOUT):
            raise CheckFailed("the second \"&Expand\" left the window at %r, not where it began" %
                              wininfo(self.window))

    def check_minimize_and_tray_restore(self):
        self.choose("&Minimize")
        if not wait_for(lambda: not self.viewable(self.window), STEP_TIMEOUT):
            raise CheckFailed("the window is still on screen after \"&Minimize\"")
        if "_NET_WM_STATE_SKIP_TASKBAR" not in self.states():
            raise CheckFailed("the minimized window has a taskbar entry: %r" % self.states())
        screenshot(os.path.join(self.out, "minimized.png"))
        tray = self.own_tray_windows()
        if not tray:
            raise CheckFailed("no tray icon to click")
        run("xdotool", "mousemove", "--window", str(tray[0]), "8", "8", "click", "1", check=True)
        if not wait_for(lambda: self.viewable(self.window), STEP_TIMEOUT):
            raise CheckFailed("a left click on the tray icon did not bring the window back")

    def expect_second_copy_wakes(self, second, first_shown):
        """A second copy ends at once with status 0, leaving no window, and
        the first comes back on screen."""
        try:
            code = second.wait(timeout=START_TIMEOUT)
        except subprocess.TimeoutExpired:
            second.kill()
            raise CheckFailed("the second copy is still running")
        if code != 0:
            raise CheckFailed("the second copy ended with status %d" % code)
        if any(window_pid(w) == second.pid for w in client_list()):
            raise CheckFailed("the second copy left a window")
        if not wait_for(first_shown, STEP_TIMEOUT):
            raise CheckFailed("the first copy was not brought back")

    def check_second_start_wakes_the_first(self):
        self.choose("&Minimize")
        if not wait_for(lambda: not self.viewable(self.window), STEP_TIMEOUT):
            raise CheckFailed("the window is still on screen after \"&Minimize\"")
        second = subprocess.Popen([self.binary], cwd=self.workdir, env=self.env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.expect_second_copy_wakes(second, lambda: self.viewable(self.window))
        stacking = [int(v, 16) for v in re.findall(
            r"0x[0-9a-fA-F]+", run("xprop", "-root", "_NET_CLIENT_LIST_STACKING"))]
        normal = [w for w in stacking if "DOCK" not in (prop(w, "_NET_WM_WINDOW_TYPE") or "")]
        if normal and normal[-1] != self.window:
            raise CheckFailed("the first copy is not at the front: stacking %r" % [hex(w) for w in normal])

    def check_drag_title_band(self):
        self.wait_settled()
        x0, y0 = self.frame_pos()
        run("xdotool", "mousemove", "--sync", *map(str, self.on_screen(TITLE_BAND_POINT)), check=True)
        run("xdotool", "mousedown", "1", check=True)
        steps = 6
        for i in range(1, steps + 1):
            run("xdotool", "mousemove_relative", "--",
                str(DRAG[0] // steps), str(DRAG[1] // steps), check=True)
            time.sleep(0.05)
        run("xdotool", "mouseup", "1", check=True)
        want = tuple(start + moved + point - corner for start, moved, point, corner in zip(
            (x0, y0), (DRAG[0] // steps * steps, DRAG[1] // steps * steps), TITLE_BAND_POINT, TITLE_BAND_CORNER))
        if not wait_for(lambda: self.frame_pos() == want, STEP_TIMEOUT):
            raise CheckFailed("the frame is at %r after the drag, expected %r" % (self.frame_pos(), want))

    def check_help_opens_document(self):
        self.choose("&Help")
        if not wait_for(lambda: os.path.exists(self.opened), STEP_TIMEOUT):
            raise CheckFailed("the help viewer was not started")
        opened = read_text(self.opened).splitlines()
        want = "file://" + os.path.join(self.workdir, "lumbra98.html")
        if opened != [want]:
            raise CheckFailed("the viewer got %r, expected [%r]" % (opened, want))

    def check_exit_windows_asks_logind(self):
        self.choose("&Exit Windows")
        if not wait_for(lambda: self.logind_calls(), STEP_TIMEOUT):
            raise CheckFailed("the logind stand-in got no call")
        self.choose("&Reboot Windows")
        wait_for(lambda: len(self.logind_calls()) >= 2, STEP_TIMEOUT)
        calls = self.logind_calls()
        if calls != ["PowerOff false", "Reboot false"]:
            raise CheckFailed("logind was asked %r" % calls)
        if self.proc.poll() is not None:
            raise CheckFailed("the program ended by itself")

    def check_exit_item(self):
        self.choose("E&xit")
        try:
            code = self.proc.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise CheckFailed("still running after \"E&xit\"")
        if code != 0:
            raise CheckFailed("ended with status %d" % code)

    def check_title_off_soon_after_start(self):
        """Title Off soon after the window maps, while openbox may still be
        framing it, then Title On: the client ends where it was. How the
        window manager's reports fall around the first frame's hold varies,
        so a few starts try a few moments."""
        for delay in TITLE_OFF_AFTER_MAP:
            self.proc = None
            self.start()
            self.check_window_appears()
            time.sleep(delay)
            before = wininfo(self.window)
            self.click_title_button_at_once()
            if not wait_for(lambda: not self.decorated(), STEP_TIMEOUT):
                raise CheckFailed("the title bar stays: frame extents %r" %
                                  prop_ints(self.window, "_NET_FRAME_EXTENTS"))
            self.wait_settled()
            self.click_title_button_at_once()
            if not wait_for(self.decorated, STEP_TIMEOUT):
                raise CheckFailed("the title bar did not come back")
            self.wait_settled()

            def back():
                info = wininfo(self.window)
                return (info["abs_x"], info["abs_y"]) == (before["abs_x"], before["abs_y"])
            if not wait_for(back, STEP_TIMEOUT):
                info = wininfo(self.window)
                raise CheckFailed("title off %.1f s after the map, then on, moved the client from %d,%d to %d,%d" % (
                    delay, before["abs_x"], before["abs_y"], info["abs_x"], info["abs_y"]))
            self.check_exit_item()

    def check_scale_2_keeps_place(self):
        """At a display scale of 2 each command and a restart keep the place:
        the window manager's device pixels and the window's own meet only in
        the display backend. The window is drawn at the screen's resolution,
        not as the 1x picture enlarged."""
        with open(os.path.join(self.workdir, "lumbra.ini"), "w") as f:
            f.write("[TPosSave]\nTop=%d\nLeft=%d\n" % SCALED_PLACE)
        self.env["QT_SCALE_FACTOR"] = str(SCALE)
        try:
            self.proc = None
            self.start()
            self.check_window_appears()
            self.wait_settled()
            began = self.client_place()
            for name, button in (("Title Off and On", TITLE_BUTTON), ("More Info and Less Info", MORE_INFO_BUTTON)):
                for _ in range(2):
                    self.click_scaled(button)
                    time.sleep(SCALED_COMMAND_PAUSE)
                    self.wait_settled()
                if self.client_place() != began:
                    raise CheckFailed("at scale %g %s moved the client from %r to %r" % (
                        SCALE, name, began, self.client_place()))
            shot = os.path.join(self.out, "scale-2.png")
            screenshot(shot)
            self.check_drawn_sharp(shot)
            self.check_exit_item()
            self.proc = None
            self.start()
            self.check_window_appears()
            self.wait_settled()
            if self.client_place() != began:
                raise CheckFailed("at scale %g the restart put the client at %r, it was closed at %r" % (
                    SCALE, self.client_place(), began))
            self.check_exit_item()
        finally:
            self.env.pop("QT_SCALE_FACTOR", None)

    def check_drawn_sharp(self, shot):
        info = wininfo(self.window)
        rows = pixels(shot, info["width"], info["height"], info["abs_x"], info["abs_y"])
        mixed = sum(1 for y in range(0, len(rows) - 1, SCALE) for x in range(0, len(rows[y]) - 1, SCALE)
                    if len({rows[y][x], rows[y][x + 1], rows[y + 1][x], rows[y + 1][x + 1]}) > 1)
        if mixed < SHARP_MIXED_BLOCKS:
            raise CheckFailed("at scale %g only %d of the window's 2x2 pixel blocks are of more than one colour: "
                              "it is the 1x picture enlarged" % (SCALE, mixed))

    def client_place(self):
        info = wininfo(self.window)
        return info["abs_x"], info["abs_y"]

    def click_scaled(self, point):
        run("xdotool", "mousemove", "--window", str(self.window), *(str(int(v * SCALE)) for v in point),
            "click", "1", check=True)

    def click_title_button_at_once(self):
        run("xdotool", "mousemove", "--window", str(self.window), *map(str, TITLE_BUTTON), "click", "1",
            check=True)

    def decorated(self):
        ext = prop_ints(self.window, "_NET_FRAME_EXTENTS") or [0, 0, 0, 0]
        return ext[2] > ext[3]

    def stop(self):
        super().stop()
        for p in (self.logind, self.bus):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


COMMANDS_CHECKS = [
    ("commands-start-without-taskbar-entry", "check_start_without_taskbar_entry"),
    ("commands-hide-taskbar-twice", "check_hide_taskbar"),
    ("commands-killed-hider-panel-back-at-next-start", "check_killed_hider_panel_comes_back"),
    ("commands-expand-from-menu", "check_expand"),
    ("commands-minimize-then-tray-click", "check_minimize_and_tray_restore"),
    ("commands-second-start-wakes-first", "check_second_start_wakes_the_first"),
    ("commands-drag-title-band", "check_drag_title_band"),
    ("commands-help-opens-document", "check_help_opens_document"),
    ("commands-exit-windows-asks-logind", "check_exit_windows_asks_logind"),
    ("commands-exit-item-ends", "check_exit_item"),
    ("commands-title-off-soon-after-start-keeps-client", "check_title_off_soon_after_start"),
    ("commands-scale-2-keeps-place", "check_scale_2_keeps_place"),
]

COMMANDS_NEEDED_BY = {
    "commands-start-without-taskbar-entry": {name for name, _ in COMMANDS_CHECKS[1:]},
    "commands-killed-hider-panel-back-at-next-start": {name for name, _ in COMMANDS_CHECKS[3:]},
}
