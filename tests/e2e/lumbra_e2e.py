#!/usr/bin/env python3
"""End-to-end checks of Lumbra on a real X desktop (openbox + tint2).

Runs the program once and checks what a person would see: the main window,
its place and size, the tray icon docked in tint2's notification area, the
tray menu, and a clean exit when the window is closed. Needs DISPLAY (a
desktop from scripts/desktop-lib.sh) and prints one line per check:

    PASS name
    FAIL name: reason

and last "e2e: N passed, N failed". Exit status is 0 only when all passed.
Logs and screenshots go to --out.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
XUTIL = os.path.join(HERE, "..", "..", "scripts", "xutil.py")

TITLE = "Lumbra"
CLIENT_SIZE = (146, 252)
START_TIMEOUT = 30.0
STEP_TIMEOUT = 10.0
POLL = 0.05
# Background 1 of scripts/tint2rc, the panel behind the tray icons.
PANEL_BACKGROUND = "3C3C3C"


class CheckFailed(Exception):
    pass


def run(*cmd, check=False):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True, errors="replace")
    if check and p.returncode != 0:
        raise CheckFailed("%s failed: %s" % (" ".join(cmd), p.stderr.strip()))
    return p.stdout


def wait_for(probe, timeout):
    """Polls probe() until it returns something truthy or timeout passes."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            return value
        time.sleep(POLL)


# --- X queries through the standard tools ---------------------------------

def prop(window, name):
    """Raw value text of a window property, or None when it is not set."""
    out = run("xprop", "-id", str(window), name)
    m = re.match(r"^[^:=]*(?:\([^)]*\))?\s*[=:]\s*(.*)$", out.strip(), re.S)
    if not m or "not found" in out or "no such atom" in out:
        return None
    return m.group(1).strip()


def prop_ints(window, name):
    value = prop(window, name)
    if value is None:
        return None
    try:
        return [int(v, 0) for v in re.findall(r"0x[0-9a-fA-F]+|\d+", value)]
    except ValueError:
        return None


def window_name(window):
    """The window's title, preferring the UTF-8 _NET_WM_NAME."""
    for name in ("_NET_WM_NAME", "WM_NAME"):
        value = prop(window, name)
        if value is not None:
            m = re.match(r'^"(.*)"$', value, re.S)
            if m:
                return m.group(1)
    return None


def window_pid(window):
    ints = prop_ints(window, "_NET_WM_PID")
    return ints[0] if ints else None


def window_class(window):
    value = prop(window, "WM_CLASS")
    return re.findall(r'"([^"]*)"', value) if value else []


def wininfo(window):
    """Geometry and state of a window as reported by xwininfo."""
    out = run("xwininfo", "-id", str(window))
    info = {}
    for key, pattern in (
        ("abs_x", r"Absolute upper-left X:\s+(-?\d+)"),
        ("abs_y", r"Absolute upper-left Y:\s+(-?\d+)"),
        ("width", r"Width:\s+(\d+)"),
        ("height", r"Height:\s+(\d+)"),
    ):
        m = re.search(pattern, out)
        if m:
            info[key] = int(m.group(1))
    m = re.search(r"Map State:\s+(\w+)", out)
    info["map_state"] = m.group(1) if m else None
    m = re.search(r"Override Redirect State:\s+(\w+)", out)
    info["override_redirect"] = bool(m and m.group(1) == "yes")
    return info if "width" in info else None


def tree_ids(window):
    """Every descendant of window (recursive), as integers."""
    out = run("xwininfo", "-id", str(window), "-tree")
    ids = []
    for line in out.splitlines():
        m = re.match(r"^\s+(0x[0-9a-fA-F]+)\s", line)
        if m:
            ids.append(int(m.group(1), 16))
    return ids


def root_children():
    out = run("xwininfo", "-root", "-children")
    return [int(m.group(1), 16)
            for m in re.finditer(r"^\s+(0x[0-9a-fA-F]+)\s", out, re.M)]


def client_list():
    out = run("xprop", "-root", "_NET_CLIENT_LIST")
    ids = [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", out)]
    return ids


def panel_window():
    out = run("xdotool", "search", "--classname", "^tint2$")
    ids = [int(v) for v in out.split()]
    return ids[0] if ids else None


def screenshot(path):
    run("import", "-window", "root", path)


def colours(path, w, h, x, y):
    """The set of colours (as RRGGBB) in a rectangle of a screenshot."""
    out = run("convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y),
              "+repage", "-format", "%c", "histogram:info:")
    return {m.upper() for m in re.findall(r"#([0-9A-Fa-f]{6})", out)}


# --- the checks --------------------------------------------------------------

class Session:
    def __init__(self, args):
        self.args = args
        self.out = os.path.abspath(args.out)
        self.proc = None
        self.window = None
        self.tray_icon = None
        self.results = []

    def report(self, name, ok, reason=""):
        self.results.append(ok)
        line = "PASS %s" % name if ok else "FAIL %s: %s" % (name, reason)
        print(line, flush=True)

    def check(self, name, fn):
        try:
            fn()
        except CheckFailed as e:
            self.report(name, False, str(e))
            return False
        except Exception as e:  # a broken probe is a failed check, not a crash
            self.report(name, False, "%s: %s" % (type(e).__name__, e))
            return False
        self.report(name, True)
        return True

    # The program runs from a fresh directory of its own with a fresh
    # configuration, so no setting a developer saved can change what we see.
    def prepare(self):
        app = os.path.join(self.out, "app")
        shutil.rmtree(app, ignore_errors=True)
        os.makedirs(app)
        binary = os.path.abspath(self.args.binary)
        self.binary = os.path.join(app, os.path.basename(binary))
        shutil.copy2(binary, self.binary)
        src = os.path.dirname(binary)
        for name in sorted(os.listdir(src)):
            if name.endswith(".ico") or name.endswith(".hlp"):
                shutil.copy2(os.path.join(src, name), app)
        self.workdir = app
        home = os.path.join(self.out, "home")
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(os.path.join(home, ".config"))
        self.env = dict(os.environ)
        self.env["HOME"] = home
        self.env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
        self.env.pop("QT_QPA_PLATFORM", None)

    def start(self):
        self.panel = wait_for(panel_window, STEP_TIMEOUT)
        if not self.panel:
            raise CheckFailed("no tint2 panel on %s" % os.environ.get("DISPLAY"))
        self.panel_before = set(tree_ids(self.panel))
        self.top_before = set(root_children())
        self.stdout = open(os.path.join(self.out, "lumbra.stdout.log"), "w")
        self.stderr = open(os.path.join(self.out, "lumbra.stderr.log"), "w")
        self.proc = subprocess.Popen([self.binary], cwd=self.workdir,
                                     env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=self.stdout, stderr=self.stderr)

    def find_main_window(self):
        for w in client_list():
            if window_name(w) == TITLE and window_pid(w) == self.proc.pid:
                info = wininfo(w)
                if info and info["map_state"] == "IsViewable":
                    return w
        return None

    def check_window_appears(self):
        def probe():
            if self.proc.poll() is not None:
                raise CheckFailed("the program exited with %d before its window "
                                  "appeared" % self.proc.returncode)
            return self.find_main_window()
        self.window = wait_for(probe, START_TIMEOUT)
        if not self.window:
            names = [window_name(w) for w in client_list()]
            raise CheckFailed("no mapped window titled %r of pid %d within %ds "
                              "(clients: %r)" % (TITLE, self.proc.pid,
                                                 START_TIMEOUT, names))
        screenshot(os.path.join(self.out, "window.png"))

    def check_client_size(self):
        def probe():
            info = wininfo(self.window)
            return info if info and (info["width"], info["height"]) == CLIENT_SIZE else None
        if not wait_for(probe, STEP_TIMEOUT):
            info = wininfo(self.window) or {}
            raise CheckFailed("client area is %sx%s, expected %dx%d" % (
                info.get("width"), info.get("height"), *CLIENT_SIZE))

    def check_frame_at_origin(self):
        # The frame's outer top-left is at 0,0 exactly when the client sits at
        # (left, top) of the frame extents the window manager reports.
        state = {}

        def probe():
            ext = prop_ints(self.window, "_NET_FRAME_EXTENTS")
            info = wininfo(self.window)
            state.update(ext=ext, info=info)
            if not ext or len(ext) != 4 or not info:
                return False
            return (info["abs_x"], info["abs_y"]) == (ext[0], ext[2])
        if not wait_for(probe, STEP_TIMEOUT):
            ext, info = state.get("ext"), state.get("info") or {}
            if not ext:
                raise CheckFailed("the window manager reports no _NET_FRAME_EXTENTS")
            raise CheckFailed(
                "client at %s,%s with frame extents left %d top %d: frame "
                "top-left at %d,%d, expected 0,0" % (
                    info.get("abs_x"), info.get("abs_y"), ext[0], ext[2],
                    info.get("abs_x", 0) - ext[0], info.get("abs_y", 0) - ext[2]))

    def own_tray_windows(self):
        """Windows of this process that tint2 has taken into its panel."""
        found = []
        for w in tree_ids(self.panel):
            if w in self.panel_before:
                continue
            if window_pid(w) == self.proc.pid or "lumbra" in window_class(w):
                found.append(w)
        return found

    def check_tray_docked(self):
        def probe():
            for w in self.own_tray_windows():
                info = wininfo(w)
                if info and info["map_state"] == "IsViewable" and info["width"] > 1:
                    return w
            return None
        self.tray_icon = wait_for(probe, STEP_TIMEOUT)
        if not self.tray_icon:
            raise CheckFailed("no window of the program appeared in tint2's "
                              "system tray (panel 0x%x)" % self.panel)

    def check_tray_painted(self):
        # The icon slot shows a picture, not just the panel's background.
        info = wininfo(self.tray_icon)
        shot = os.path.join(self.out, "tray.png")

        def probe():
            screenshot(shot)
            return colours(shot, info["width"], info["height"],
                           info["abs_x"], info["abs_y"]) - {PANEL_BACKGROUND}
        if not wait_for(probe, STEP_TIMEOUT):
            raise CheckFailed("the tray icon's %dx%d area at %d,%d shows only the "
                              "panel's background" % (info["width"], info["height"],
                                                      info["abs_x"], info["abs_y"]))

    def popup_menus(self):
        """Mapped override-redirect windows of this process that were not there
        before the program started, tooltips left out. (Qt marks a menu's
        window type as NORMAL, a tooltip's as TOOLTIP.)"""
        found = []
        for w in root_children():
            if w in self.top_before:
                continue
            info = wininfo(w)
            if not info or info["map_state"] != "IsViewable":
                continue
            if not info["override_redirect"]:
                continue
            if window_pid(w) != self.proc.pid and "lumbra" not in window_class(w):
                continue
            types = prop(w, "_NET_WM_WINDOW_TYPE") or ""
            if "_NET_WM_WINDOW_TYPE_TOOLTIP" not in types:
                found.append(w)
        return found

    def check_tray_menu(self):
        info = wininfo(self.tray_icon)
        x = info["abs_x"] + info["width"] // 2
        y = info["abs_y"] + info["height"] // 2
        before = set(self.popup_menus())
        run("xdotool", "mousemove", "--sync", str(x), str(y), check=True)
        run("xdotool", "click", "3", check=True)

        def probe():
            return [w for w in self.popup_menus() if w not in before]
        menus = wait_for(probe, STEP_TIMEOUT)
        if not menus:
            raise CheckFailed("a right click at %d,%d opened no popup menu window" % (x, y))
        screenshot(os.path.join(self.out, "menu.png"))
        run("xdotool", "key", "Escape", check=True)

        def closed():
            return not any(w in self.popup_menus() for w in menus)
        if not wait_for(closed, STEP_TIMEOUT):
            raise CheckFailed("the menu stayed open after Escape")

    def check_close_exits_cleanly(self):
        # Alt+F4 is the window manager's close: it sends WM_DELETE_WINDOW.
        run("xdotool", "windowactivate", "--sync", str(self.window))
        active = wait_for(lambda: run("xdotool", "getactivewindow").strip() ==
                          str(self.window), STEP_TIMEOUT)
        if not active:
            raise CheckFailed("the main window could not be activated for Alt+F4")
        run("xdotool", "key", "--clearmodifiers", "alt+F4", check=True)
        try:
            code = self.proc.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            screenshot(os.path.join(self.out, "close-timeout.png"))
            raise CheckFailed("still running %ds after Alt+F4" % STEP_TIMEOUT)
        if code != 0:
            raise CheckFailed("exit code %d" % code)

    def check_tray_gone(self):
        if self.proc.poll() is None:
            raise CheckFailed("the program is still running")
        left = wait_for(lambda: not self.own_tray_windows(), STEP_TIMEOUT)
        if not left:
            raise CheckFailed("tint2 still holds windows %s" % [
                hex(w) for w in self.own_tray_windows()])
        screenshot(os.path.join(self.out, "after-exit.png"))

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


CHECKS = [
    ("window-appears", "check_window_appears"),
    ("client-area-146x252", "check_client_size"),
    ("frame-at-0-0", "check_frame_at_origin"),
    ("tray-icon-docked", "check_tray_docked"),
    ("tray-icon-painted", "check_tray_painted"),
    ("tray-right-click-menu", "check_tray_menu"),
    ("close-exits-0", "check_close_exits_cleanly"),
    ("tray-icon-removed", "check_tray_gone"),
]

# A check that others build on: when it fails, they cannot run.
NEEDED_BY = {
    "window-appears": {"client-area-146x252", "frame-at-0-0", "close-exits-0"},
    "tray-icon-docked": {"tray-icon-painted", "tray-right-click-menu",
                         "tray-icon-removed"},
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the lumbra program")
    parser.add_argument("--out", required=True, help="logs and screenshots")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    if not os.environ.get("DISPLAY"):
        print("FAIL e2e-setup: no DISPLAY; run under scripts/desktop.sh", flush=True)
        print("e2e: 0 passed, 1 failed")
        return 1

    s = Session(args)
    blocked = {}
    try:
        if not os.access(args.binary, os.X_OK):
            s.report("program-starts", False, "%s is not an executable" % args.binary)
            for name, _ in CHECKS:
                s.report(name, False, "not run: the program was not built")
        elif s.check("program-starts", lambda: (s.prepare(), s.start())):
            for name, method in CHECKS:
                if name in blocked:
                    s.report(name, False, "not run: %s failed" % blocked[name])
                    continue
                if not s.check(name, getattr(s, method)):
                    for dep in NEEDED_BY.get(name, ()):
                        blocked.setdefault(dep, name)
        else:
            for name, _ in CHECKS:
                s.report(name, False, "not run: the program did not start")
    finally:
        s.stop()
    passed = sum(1 for r in s.results if r)
    failed = len(s.results) - passed
    print("e2e logs and screenshots: %s" % os.path.abspath(args.out))
    print("e2e: %d passed, %d failed" % (passed, failed), flush=True)
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
