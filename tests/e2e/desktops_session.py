"""End-to-end checks of Lumbra on the desktops people run: Xfce (xfwm4 and
xfce4-panel), KDE Plasma on X11 (KWin, kded5 and plasmashell), GNOME on X11
(gnome-shell --x11) and a Wayland session with XWayland (gnome-shell
--headless --wayland). Each desktop starts once, headless, as an ordinary
user the test makes (desktop_user.py), and the same table of commands runs
on each: the window appears at the work area's top-left, the title goes
off and comes back with the client staying 146 x 252, it is on top, "More
Info" widens it, "&Minimize" and the way back (the tray, or the taskbar
where there is no tray), "Hide &Taskbar" then "E&xit" gives the panel
back, a second start wakes the first, and "E&xit" then a new start finds
the same place and size, twice.

The system bus the program sees is a private one with the logind stand-in
on it, so a reboot or shutdown can reach nothing real. Screenshots and
logs go to --out/desktops/NAME.
"""
import argparse
import os
import re
import shutil
import subprocess
import time

from commands_session import BUS_CONFIG, CommandsSession
from desktop_user import Desktop, DesktopError, give
from e2e_checks import CheckFailed, CheckSkipped, STEP_TIMEOUT, run, run_checks, wait_for
from e2e_session import CLIENT_SIZE, TITLE
from x_queries import client_list, prop, prop_ints, screenshot, window_name, window_pid, wininfo

# name, whether it needs namespaces of its own (GNOME), how the tray shows
# the program's icon: "xembed" (a window of ours in the panel), "sni" (the
# panel draws it from the StatusNotifierItem) or None (no tray at all).
DESKTOPS = [
    ("xfce", False, "sni-or-xembed"),
    ("kde", False, "sni"),
    ("gnome-x11", True, None),
    ("gnome-wayland", True, None),
]
# In the client area: the "&Title Off"/"&Title On" text button.
TITLE_BUTTON = (30, 215)
WIDE_CLIENT_WIDTH = 389
SNI_ITEM_PATH = "/StatusNotifierItem"
RESTARTS = 2
# The window manager's log in the session's state directory, by desktop.
WINDOW_MANAGER_LOGS = {"xfce": "xfwm4", "kde": "kwin", "gnome-x11": "gnome-shell", "gnome-wayland": "gnome-shell"}
# Where title off and on is seen to keep the client's place too (each
# desktop joins once it has been run with the check).
CLIENT_PLACE_KEPT_ON = {"kde"}
WAKE_EVIDENCE_LINES = 12
WAKE_EVIDENCE_CHARS = 600


def dock_windows():
    return [w for w in client_list() if "_NET_WM_WINDOW_TYPE_DOCK" in (prop(w, "_NET_WM_WINDOW_TYPE") or "")]


def work_area_origin():
    area = [int(v) for v in re.findall(r"-?\d+", run("xprop", "-root", "_NET_WORKAREA").split("=", 1)[-1])]
    return (area[0], area[1]) if len(area) >= 2 else (0, 0)


class DesktopSession(CommandsSession):
    def __init__(self, args, name, namespaced, tray):
        args = argparse.Namespace(**vars(args))
        args.out = os.path.join(args.out, "desktops", name)
        super(CommandsSession, self).__init__(args)
        self.bus = None
        self.logind = None
        self.name = name
        self.tray = tray
        self.desktop = Desktop(name, os.path.join(self.out, "session"), namespaced)
        self.panels = []
        self.place = None

    # --- the desktop and the program in it -------------------------------

    def start_desktop(self):
        """Starts the desktop, a second time if the first start hangs: a
        desktop's own start (no Lumbra in it yet) sometimes waits on one of
        its services past the deadline. The first try's logs are kept."""
        try:
            self.desktop.start()
        except DesktopError as error:
            print("desktops: %s: %s; starting it once more" % (self.name, error), flush=True)
            self.desktop.stop()
            first_try = self.desktop.state + ".first-try"
            shutil.rmtree(first_try, ignore_errors=True)
            os.rename(self.desktop.state, first_try)
            self.desktop.start()

    def prepare(self):
        os.makedirs(self.out, exist_ok=True)
        self.start_desktop()
        self.desktop.enter()
        os.environ["DISPLAY"] = self.desktop.display
        os.environ.pop("XAUTHORITY", None)
        if "XAUTHORITY" in self.desktop.env:
            os.environ["XAUTHORITY"] = self.desktop.env["XAUTHORITY"]
        give(self.lay_out_program(), self.desktop.user)
        self.env = {}
        self.start_private_system_bus()
        self.shot("desktop")

    def start_private_system_bus(self):
        # As the session's user: only the bus's own user may connect to it.
        # Its socket beside the session's (a short path, wherever the tree is).
        socket_dir = os.path.join(self.desktop.runtime, "system-bus")
        os.makedirs(socket_dir, exist_ok=True)
        give(socket_dir, self.desktop.user)
        self.bus = self.desktop.popen(
            ["dbus-daemon", "--config-file=" + BUS_CONFIG, "--address=unix:dir=" + socket_dir, "--nofork",
             "--print-address"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = self.bus.stdout.readline().strip()
        if not address:
            raise CheckFailed("the private system bus did not start")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = address
        self.calls = os.path.join(self.desktop.state, "logind-calls.txt")
        standin = os.path.join(os.path.dirname(os.path.abspath(self.args.binary)), "lumbra_login1_standin")
        self.logind = self.desktop.popen([standin, "--address", address, "--record", self.calls],
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if not self.logind.stdout.readline():
            raise CheckFailed("the logind stand-in did not come up on the private bus")

    def launch(self):
        return self.desktop.popen([self.binary], env=self.env, cwd=self.workdir, stdin=subprocess.DEVNULL,
                                  stdout=self.stdout, stderr=self.stderr)

    def start(self):
        self.panel = None
        self.top_before = set(self.root_children_safe())
        if not getattr(self, "stdout", None):
            self.stdout = open(os.path.join(self.out, "lumbra.stdout.log"), "a")
            self.stderr = open(os.path.join(self.out, "lumbra.stderr.log"), "a")
        self.proc = self.launch()
        self.check_window_appears()

    def root_children_safe(self):
        out = run("xwininfo", "-root", "-children")
        return [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-fA-F]+)\s", out, re.M)]

    def shot(self, name):
        path = os.path.join(self.out, name + ".png")
        screenshot(path)
        # A rootless XWayland's root window holds no picture: the program's
        # window is taken alone there.
        if not os.path.exists(path) and self.window and self.viewable(self.window):
            run("import", "-window", str(self.window), "-frame", path)

    def frame(self):
        return prop_ints(self.window, "_NET_FRAME_EXTENTS") or [0, 0, 0, 0]

    def decorated(self):
        # A window right in the root window has no frame, whatever the
        # window manager left in _NET_FRAME_EXTENTS (mutter leaves it).
        ext = self.frame()
        tree = run("xwininfo", "-children", "-id", str(self.window))
        return ext[2] > ext[3] and not re.search(r"^\s*Parent window id: \S+ \(the root window\)", tree, re.M)

    def client_is(self, width, height):
        info = wininfo(self.window)
        return bool(info and (info["width"], info["height"]) == (width, height))

    def wait_client(self, width, height, what):
        if not wait_for(lambda: self.client_is(width, height), STEP_TIMEOUT):
            info = wininfo(self.window) or {}
            raise CheckFailed("%s: client is %sx%s, expected %dx%d" % (
                what, info.get("width"), info.get("height"), width, height))

    def click_title_button(self):
        # The window manager may still be moving the window after a change
        # of its frame: a click then misses the button.
        self.wait_settled()
        run("xdotool", "mousemove", "--window", str(self.window), *map(str, TITLE_BUTTON), "click", "1",
            check=True)

    def place_and_size(self):
        self.wait_settled()
        info = wininfo(self.window)
        return self.frame_pos() + (info["width"], info["height"])

    def minimized(self):
        # mutter leaves a minimized window mapped and only hides it.
        return not self.viewable(self.window) or "_NET_WM_STATE_HIDDEN" in self.states()

    def shown(self):
        return not self.minimized()

    def panel_windows_shown(self):
        return [w for w in self.panels if self.viewable(w)]

    # --- the table ---------------------------------------------------------

    def check_appears_at_origin(self):
        self.prepare()
        self.start()
        self.wait_client(*CLIENT_SIZE, what="at the start")
        want = work_area_origin()
        if not wait_for(lambda: self.frame_pos() == want, STEP_TIMEOUT):
            raise CheckFailed("the frame's top-left is at %r, expected the work area's top-left %r "
                              "(frame extents %r)" % (self.frame_pos(), want, self.frame()))
        if not self.decorated():
            raise CheckFailed("no title bar at the start: frame extents %r" % self.frame())
        self.shot("start")

    def client_place(self):
        self.wait_settled()
        info = wininfo(self.window)
        return info["abs_x"], info["abs_y"]

    def check_title_off_and_on(self):
        # Right after the start, where the frame is at the work area's top
        # (y=0 on KDE Plasma): the client must end where it began.
        before = self.client_place()
        self.click_title_button()
        if not wait_for(lambda: not self.decorated(), STEP_TIMEOUT):
            self.shot("title-still-on")
            raise CheckFailed("the title bar stays: frame extents %r, Motif hints %r" % (
                self.frame(), prop(self.window, "_MOTIF_WM_HINTS")))
        self.wait_client(*CLIENT_SIZE, what="title off")
        self.shot("title-off")
        self.click_title_button()
        if not wait_for(self.decorated, STEP_TIMEOUT):
            raise CheckFailed("the title bar did not come back: frame extents %r" % self.frame())
        self.wait_client(*CLIENT_SIZE, what="title on again")
        self.shot("title-on")
        if self.name in CLIENT_PLACE_KEPT_ON and not wait_for(lambda: self.client_place() == before, STEP_TIMEOUT):
            raise CheckFailed("title off and on moved the client from %r to %r" % (before, self.client_place()))

    def check_on_top(self):
        if not wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.states(), STEP_TIMEOUT):
            raise CheckFailed("not on top: _NET_WM_STATE is %r" % self.states())

    def check_more_info(self):
        self.choose("&Expand")
        self.wait_client(WIDE_CLIENT_WIDTH, CLIENT_SIZE[1], what="\"&Expand\"")
        self.shot("more-info")
        self.choose("&Expand")
        self.wait_client(*CLIENT_SIZE, what="the second \"&Expand\"")

    def sni_service(self):
        """The bus name of the program's StatusNotifierItem, as the
        watcher lists it."""
        out = self.session_call(["dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                                 "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                                 "string:org.kde.StatusNotifierWatcher",
                                 "string:RegisteredStatusNotifierItems"])
        for item in re.findall(r'string "([^"]+)"', out):
            service = item.split("/", 1)[0]
            pid = self.session_call(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                     "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                     "string:" + service])
            m = re.search(r"uint32 (\d+)", pid)
            if m and int(m.group(1)) == self.proc.pid:
                return service
        return None

    def session_call(self, argv):
        p = self.desktop.popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            out, _ = p.communicate(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            p.kill()
            out, _ = p.communicate()
        return out

    def xembed_icon(self):
        for panel in dock_windows():
            for w in self.panel_tree(panel):
                if window_pid(w) == self.proc.pid and self.viewable(w):
                    return w
        return None

    def panel_tree(self, panel):
        out = run("xwininfo", "-id", str(panel), "-tree")
        return [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-fA-F]+)\s", out, re.M)]

    def check_minimize_and_back(self):
        self.choose("&Minimize")
        if not wait_for(self.minimized, STEP_TIMEOUT):
            raise CheckFailed("the window is still on screen after \"&Minimize\"")
        self.shot("minimized")
        if self.tray:
            # The panel's click on the icon: on the XEmbed window, or the
            # item's Activate, which is what the panel calls.
            icon = self.xembed_icon()
            service = None if icon else wait_for(self.sni_service, STEP_TIMEOUT)
            if icon:
                run("xdotool", "mousemove", "--window", str(icon), "8", "8", "click", "1", check=True)
            elif service:
                self.session_call(["dbus-send", "--session", "--print-reply", "--dest=" + service, SNI_ITEM_PATH,
                                   "org.kde.StatusNotifierItem.Activate", "int32:0", "int32:0"])
            else:
                raise CheckFailed("no tray icon of the program: neither a window in a panel nor an item "
                                  "the watcher lists")
            way = "the tray icon"
        else:
            # No tray: the taskbar entry (the dash, Alt+Tab) is the way back.
            if "_NET_WM_STATE_SKIP_TASKBAR" in self.states():
                raise CheckFailed("minimized with no tray and no taskbar entry: %r" % self.states())
            run("xdotool", "windowactivate", str(self.window))
            way = "activating its taskbar entry"
        if not wait_for(self.shown, STEP_TIMEOUT):
            raise CheckFailed("%s did not bring the window back" % way)
        self.wait_client(*CLIENT_SIZE, what="back from the minimized state")

    def check_hide_taskbar_then_exit(self):
        self.panels = [w for w in dock_windows() if self.viewable(w)]
        if not self.panels:
            raise CheckSkipped("the desktop has no panel window (%s draws its own bar)" % self.name)
        self.choose("Hide &Taskbar")
        if not wait_for(lambda: not self.panel_windows_shown(), STEP_TIMEOUT):
            raise CheckFailed("panel windows still shown: %r" % [hex(w) for w in self.panel_windows_shown()])
        self.shot("taskbar-hidden")
        self.check_exit_item()
        if not wait_for(lambda: len(self.panel_windows_shown()) == len(self.panels), STEP_TIMEOUT):
            raise CheckFailed("after \"E&xit\" only %d of %d panel windows are shown" % (
                len(self.panel_windows_shown()), len(self.panels)))
        self.shot("taskbar-back")

    def check_second_start_wakes(self):
        if self.proc.poll() is not None:
            self.start()
        self.wait_client(*CLIENT_SIZE, what="the first copy")
        self.choose("&Minimize")
        if not wait_for(self.minimized, STEP_TIMEOUT):
            raise CheckFailed("the window is still on screen after \"&Minimize\"")
        second = self.desktop.popen([self.binary], env=self.env, cwd=self.workdir, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.expect_second_copy_wakes(second, self.shown)
        except CheckFailed as e:
            self.shot("not-woken")
            raise CheckFailed("%s; %s" % (e, self.wake_evidence()))
        self.shot("woken")

    def wake_evidence(self):
        """What the window manager and the program said of the window,
        for a wake that did not bring it back."""
        window = "0x%x" % self.window
        said = []
        log = os.path.join(self.desktop.state, "%s.log" % WINDOW_MANAGER_LOGS.get(self.name, ""))
        if os.path.isfile(log):
            with open(log, errors="replace") as f:
                said = [line.strip() for line in f if window in line or "last_user_time" in line]
        return "_NET_WM_STATE %r, WM_STATE %r, window manager's last words on %s: %r, program's stderr: %r" % (
            self.states(), prop(self.window, "WM_STATE"), window, said[-WAKE_EVIDENCE_LINES:],
            self.stderr_tail())

    def stderr_tail(self):
        self.stderr.flush()
        with open(self.stderr.name, errors="replace") as f:
            return f.read()[-WAKE_EVIDENCE_CHARS:]

    def check_exit_and_restart(self):
        places = [self.place_and_size()]
        heights = []
        for i in range(RESTARTS):
            self.check_exit_item()
            heights.append(self.ini_height())
            self.start()
            places.append(self.place_and_size())
            self.shot("restart-%d" % (i + 1))
        if len(set(places)) != 1 or len(set(heights)) != 1 or places[0][2:] != CLIENT_SIZE:
            raise CheckFailed("frame place and client size at each start %r, saved heights %r" % (places, heights))

    def ini_height(self):
        with open(os.path.join(self.workdir, "lumbra.ini")) as f:
            m = re.search(r"^Height=(-?\d+)", f.read(), re.M)
        return int(m.group(1)) if m else None

    def check_exits_at_the_end(self):
        self.check_exit_item()
        calls = self.logind_calls()
        if calls:
            raise CheckFailed("the logind stand-in was asked %r" % calls)

    def stop(self):
        try:
            super().stop()
        finally:
            self.desktop.stop()
            for f in (getattr(self, "stdout", None), getattr(self, "stderr", None)):
                if f:
                    f.close()


def desktop_checks(name):
    return [
        ("%s-appears-at-origin" % name, "check_appears_at_origin"),
        ("%s-title-off-and-on-keeps-client" % name, "check_title_off_and_on"),
        ("%s-on-top" % name, "check_on_top"),
        ("%s-more-info" % name, "check_more_info"),
        ("%s-minimize-and-back" % name, "check_minimize_and_back"),
        ("%s-hide-taskbar-then-exit-gives-panel-back" % name, "check_hide_taskbar_then_exit"),
        ("%s-second-start-wakes-first" % name, "check_second_start_wakes"),
        ("%s-exit-and-restart-same-place-and-size" % name, "check_exit_and_restart"),
        ("%s-exit-at-the-end" % name, "check_exits_at_the_end"),
    ]


def run_desktops(args, built, only=None):
    """Every desktop in turn; returns the sessions, for their results."""
    sessions = []
    saved = {k: os.environ.get(k) for k in ("DISPLAY", "XAUTHORITY")}
    for name, namespaced, tray in DESKTOPS:
        if only and name not in only:
            continue
        checks = desktop_checks(name)
        first = checks[0][0]
        s = DesktopSession(args, name, namespaced, tray)
        began = time.monotonic()
        try:
            if not built:
                for check, _ in checks:
                    s.report(check, False, "not run: the program was not built")
            else:
                run_checks(s, checks, {first: {c for c, _ in checks[1:]}})
        except DesktopError as e:
            s.report(first, False, str(e))
        finally:
            s.stop()
            for k, v in saved.items():
                if v is None:
                    os.environ.pop(k, None)
                else:
                    os.environ[k] = v
        print("desktops: %s took %.0f s" % (name, time.monotonic() - began), flush=True)
        sessions.append(s)
    return sessions


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the lumbra program")
    parser.add_argument("--out", required=True, help="logs and screenshots")
    parser.add_argument("--only", action="append", help="a desktop to run (repeatable); default all")
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("SKIP desktops: not root, so no user of its own can be made for the desktops", flush=True)
        return 0
    sessions = run_desktops(args, os.access(args.binary, os.X_OK), args.only)
    results = [r for s in sessions for r in s.results]
    print("desktops: %d passed, %d failed" % (sum(results), len(results) - sum(results)), flush=True)
    return 0 if all(results) else 1


if __name__ == "__main__":
    import sys
    sys.exit(main())
