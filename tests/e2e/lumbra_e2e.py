#!/usr/bin/env python3
"""End-to-end checks of Lumbra on a real X desktop (openbox + tint2).

Runs the program once and checks what a person would see: the main window,
its place and size, the tray icon docked in tint2's notification area, the
tray menu, and a clean exit when the window is closed.

Then runs it a second time on the same desktop with a StatusNotifierItem
watcher (lumbra_sni_watcher, built beside the program) owning the tray
protocol on the session bus, so the tray icon is published over D-Bus and
its tooltip can be read from outside: the tooltip's summary against the
kernel tables in /proc, the gauges on screen against the machine's memory
and the tooltip, and again a clean exit.

Needs DISPLAY and a session bus (a desktop from scripts/desktop-lib.sh) and
prints one line per check:

    PASS name
    FAIL name: reason
    SKIP name: reason     (the machine cannot stage what the check needs)

and last "e2e: N passed, N failed". Exit status is 0 only when none failed.
Logs and screenshots go to --out (the second run's to --out/sni).
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
XUTIL = os.path.join(HERE, "..", "..", "scripts", "xutil.py")

TITLE = "Lumbra"
CLIENT_SIZE = (146, 252)
# The part of the title band and of the text buttons the narrow window
# shows (width, height; client places are added where they are used), and
# the colours (RRGGBB) each must hold: the maroon title's red and white
# layers; white and black beside the buttons' blue, teal, maroon, purple
# and red.
TITLE_BAND = (144, 27)
BUTTON_AREA = (136, 43)
TITLE_COLOURS = {"800000", "FF0000", "FFFFFF"}
BUTTON_COLOURS = {"FFFFFF", "000000", "0000FF", "008080", "800000", "800080", "FF0000"}
START_TIMEOUT = 30.0
STEP_TIMEOUT = 10.0
POLL = 0.05
# Background 1 of scripts/tint2rc, the panel behind the tray icons.
PANEL_BACKGROUND = "3C3C3C"


class CheckFailed(Exception):
    pass


class CheckSkipped(Exception):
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
        self.skipped = 0

    def report(self, name, ok, reason=""):
        self.results.append(ok)
        line = "PASS %s" % name if ok else "FAIL %s: %s" % (name, reason)
        print(line, flush=True)

    def check(self, name, fn):
        try:
            fn()
        except CheckSkipped as e:
            self.skipped += 1
            print("SKIP %s: %s" % (name, e), flush=True)
            return True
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
        self.sanitizer_binary = None
        given = getattr(self.args, "sanitizer_binary", None)
        if given and os.access(given, os.X_OK):
            self.sanitizer_binary = os.path.join(app, "lumbra-sanitizer")
            shutil.copy2(given, self.sanitizer_binary)
        src = os.path.dirname(binary)
        for name in sorted(os.listdir(src)):
            if name.endswith(".ico") or name.endswith(".html"):
                shutil.copy2(os.path.join(src, name), app)
        self.workdir = app
        home = os.path.join(self.out, "home")
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(os.path.join(home, ".config"))
        self.env = dict(os.environ)
        self.env["HOME"] = home
        self.env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
        # Copies of the program find each other here: each session's own.
        runtime = os.path.join(self.out, "runtime")
        shutil.rmtree(runtime, ignore_errors=True)
        os.makedirs(runtime, mode=0o700)
        self.env["XDG_RUNTIME_DIR"] = runtime
        self.env.pop("QT_QPA_PLATFORM", None)

    def start(self):
        self.panel = wait_for(panel_window, STEP_TIMEOUT)
        if not self.panel:
            raise CheckFailed("no tint2 panel on %s" % os.environ.get("DISPLAY"))
        self.panel_before = set(tree_ids(self.panel))
        self.top_before = set(root_children())
        self.stdout = open(os.path.join(self.out, "lumbra.stdout.log"), "w")
        self.stderr = open(os.path.join(self.out, "lumbra.stderr.log"), "w")
        self.proc = subprocess.Popen(self.command(), cwd=self.workdir,
                                     env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=self.stdout, stderr=self.stderr)

    def command(self):
        """How the program is started; the process must be the program."""
        return [self.binary]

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

    def check_effect_labels(self):
        # The narrow window shows the start of the title band and the five
        # text buttons. Nothing is smoothed, so the layers' colours appear
        # exactly: maroon text with red and white layers (sunken), and the
        # buttons' colours with white and black layers (raised).
        shot = os.path.join(self.out, "effect-labels.png")
        state = {}

        def probe():
            info = wininfo(self.window)
            if not info:
                return False
            screenshot(shot)
            x, y = info["abs_x"], info["abs_y"]
            state["title"] = colours(shot, *TITLE_BAND, x + 1, y + 1)
            state["buttons"] = colours(shot, *BUTTON_AREA, x + 7, y + 206)
            return (TITLE_COLOURS <= state["title"] and BUTTON_COLOURS <= state["buttons"])
        if not wait_for(probe, STEP_TIMEOUT):
            raise CheckFailed("title band colours %s (want %s), button colours %s "
                              "(want %s)" % (sorted(state.get("title", ())), sorted(TITLE_COLOURS),
                                             sorted(state.get("buttons", ())),
                                             sorted(BUTTON_COLOURS)))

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


# --- the second run: the tray over D-Bus, the gauges on the real machine ----

# The bars inside the main window's client area, from the form's layout: each
# gauge fills a panel at x 46 inside its two one-pixel bevels, and draws its
# bar inside its own one-pixel frame.
BAR_X = 49
BAR_WIDTH = 84
BAR_HEIGHT = 20
BAR_TOP = {"GDI": 44, "USER": 71, "SYS": 98, "MEM": 126}
MEM_BLUE = "0000FF"
BAR_BACKGROUND = "000000"
# The resource gauges' colour bands (used percentage below 33, 66, 100).
BANDS = ((33, "00FF00"), (66, "FFFF00"), (100, "FF0000"))
# An allocation that moves the MEM bar by fewer pixels than this is too close
# to the noise of the rest of the machine to tell apart.
MIN_MEM_GROWTH_PX = 4
# Most a check makes a helper process allocate, or start as threads.
MAX_ALLOC = 3 << 30
MAX_THREADS = 3000
SUMMARY = re.compile(r"User: (\d+)% GDI: (\d+)% Bytes Sent: (\d+) Bytes Received: (\d+)")
TIP_LIMIT = 62


def read_text(path):
    with open(path) as f:
        return f.read()


def free_percent(used, limit):
    """Free share of a table in whole percent, rounded down."""
    if limit <= 0 or used >= limit:
        return 0
    return (limit - used) * 100 // limit


def table_load():
    """(User, GDI) used percentages as the program derives them from /proc:
    threads in use against the smaller of threads-max and pid_max, and file
    handles in use (allocated less unused) against the file-handle maximum."""
    threads = int(read_text("/proc/loadavg").split()[3].split("/")[1])
    limit = min(int(read_text("/proc/sys/kernel/threads-max")),
                int(read_text("/proc/sys/kernel/pid_max")))
    allocated, unused, file_max = (int(v) for v in
                                   read_text("/proc/sys/fs/file-nr").split()[:3])
    return (100 - free_percent(threads, limit),
            100 - free_percent(allocated - unused, file_max))


def meminfo():
    """(MemTotal, MemAvailable) in kB."""
    fields = {}
    for line in read_text("/proc/meminfo").splitlines():
        key, _, value = line.partition(":")
        fields[key] = int(value.split()[0]) if value.split() else 0
    return fields["MemTotal"], fields["MemAvailable"]


def mem_bar_px(total, avail):
    """Length of the MEM bar for a memory status: the used share in whole
    percent, then that share of the bar, both rounded down."""
    percent = max(0, min(100, (total - avail) * 100 // total))
    return BAR_WIDTH * percent // 100


def band_colour(used):
    for bound, colour in BANDS:
        if used < bound:
            return colour
    return None  # at 100 the gauge keeps whatever colour it had


def pixel_row(path, x, y, width):
    out = run("convert", path, "-crop", "%dx1+%d+%d" % (width, x, y),
              "+repage", "txt:-")
    return [m.upper() for m in re.findall(r"#([0-9A-Fa-f]{6})", out)]


def ppp_interfaces():
    try:
        return [n for n in os.listdir("/sys/class/net") if n.startswith("ppp")]
    except OSError:
        return []


def bus_pid(name):
    """Process id of the connection owning a bus name, or None."""
    out = run("dbus-send", "--session", "--print-reply",
              "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
              "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name)
    m = re.search(r"uint32 (\d+)", out)
    return int(m.group(1)) if m else None


def unescape(field):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n"}.get(m.group(1), m.group(1)),
                  field)


class SniWatcher:
    """The watcher program, with its output lines (lists of fields) kept."""

    def __init__(self, binary, log_path):
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen([binary], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=self.log,
                                     text=True, errors="replace")
        self.lines = []
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            self.log.write(raw)
            self.log.flush()
            with self.cond:
                self.lines.append([unescape(f) for f in raw.rstrip("\n").split("\t")])
                self.cond.notify_all()
        with self.cond:
            self.cond.notify_all()

    def find(self, pred, timeout):
        """The first line pred accepts, waiting up to timeout for it. Each
        line is offered once, outside the lock (pred may ask the bus)."""
        deadline = time.monotonic() + timeout
        seen = 0
        while True:
            with self.cond:
                fresh = self.lines[seen:]
                seen = len(self.lines)
                ended = not self.reader.is_alive()
            for fields in fresh:
                if pred(fields):
                    return fields
            left = deadline - time.monotonic()
            if ended or left <= 0:
                return None
            with self.cond:
                if len(self.lines) == seen and self.reader.is_alive():
                    self.cond.wait(min(left, 0.5))

    def latest(self, kind, service):
        with self.cond:
            for fields in reversed(self.lines):
                if fields[0] == kind and len(fields) > 1 and fields[1] == service:
                    return fields
        return None

    def stop(self, timeout=5):
        """SIGTERM; the exit status (None if it had to be killed)."""
        code = self.proc.poll()
        if code is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                code = self.proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                code = None
        self.reader.join(timeout)
        self.log.close()
        return code


class Load:
    """A helper process that holds a load on the machine until released.

    threads N: N idle threads (each one an entry of the kernel's task table);
    memory N: N bytes, every page written so that it is really taken."""

    SCRIPT = r"""
import sys, threading
kind, n = sys.argv[1], int(sys.argv[2])
if kind == "threads":
    threading.stack_size(64 * 1024)
    gate = threading.Event()
    for _ in range(n):
        threading.Thread(target=gate.wait, daemon=True).start()
else:
    block = bytearray(n)
    block[::4096] = b"\1" * len(range(0, n, 4096))
print("ready", flush=True)
sys.stdin.read()
"""

    def __init__(self, kind, amount):
        self.proc = subprocess.Popen([sys.executable, "-c", self.SCRIPT, kind, str(amount)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        # Generous: touching gigabytes or starting thousands of threads on a
        # busy machine takes a while.
        timer = threading.Timer(60, self.proc.kill)
        timer.start()
        line = self.proc.stdout.readline()
        timer.cancel()
        if line.strip() != "ready":
            err = self.proc.stderr.read().strip().splitlines()
            self.release()
            raise CheckSkipped("could not hold %s %s: %s" % (
                amount, kind, err[-1] if err else "no answer"))

    def release(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
                self.proc.wait(timeout=STEP_TIMEOUT)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        for stream in (self.proc.stdout, self.proc.stderr):
            stream.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.release()


class TraySession(Session):
    """The second run, with the watcher owning the tray protocol: the tray
    icon is a StatusNotifierItem whose tooltip anyone on the bus can read."""

    def __init__(self, args):
        super().__init__(args)
        self.out = os.path.join(os.path.abspath(args.out), "sni")
        self.watcher = None
        self.item = None
        self.watcher_binary = args.watcher or os.path.join(
            os.path.dirname(os.path.abspath(args.binary)), "lumbra_sni_watcher")

    def check_watcher_ready(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise CheckFailed("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)")
        if not os.access(self.watcher_binary, os.X_OK):
            raise CheckFailed("%s is not an executable" % self.watcher_binary)
        os.makedirs(self.out, exist_ok=True)
        self.watcher = SniWatcher(self.watcher_binary,
                                  os.path.join(self.out, "watcher.log"))
        if not self.watcher.find(lambda f: f == ["ready"], STEP_TIMEOUT):
            raise CheckFailed("the watcher did not take org.kde.StatusNotifierWatcher "
                              "(see %s)" % os.path.join(self.out, "watcher.log"))

    def check_tray_registered(self):
        def ours(fields):
            return fields[0] == "registered" and bus_pid(fields[1]) == self.proc.pid
        found = self.watcher.find(ours, STEP_TIMEOUT)
        if not found:
            raise CheckFailed("the program registered no StatusNotifierItem with "
                              "the watcher within %ds" % STEP_TIMEOUT)
        self.item = found[1]
        # One icon only: nothing of the program docked in the XEmbed tray too.
        if self.own_tray_windows():
            raise CheckFailed("windows %s of the program are docked in tint2 as well" % [
                hex(w) for w in self.own_tray_windows()])

    def tooltip(self):
        """The summary as a host shows it (title and text), or None."""
        fields = self.watcher.latest("tooltip", self.item)
        if not fields or len(fields) != 4:
            return None
        return "\n".join(part for part in fields[2:] if part)

    def summary(self):
        """(tip, User %, GDI %) of the current tooltip; CheckFailed when it is
        not the summary line."""
        tip = self.tooltip()
        if tip is None:
            raise CheckFailed("the tray item has no tooltip")
        if len(tip) > TIP_LIMIT:
            raise CheckFailed("tooltip %r has %d characters, more than %d" % (
                tip, len(tip), TIP_LIMIT))
        m = SUMMARY.fullmatch(tip)
        if not m:
            raise CheckFailed("tooltip %r is not \"User: N%% GDI: M%% Bytes Sent: S "
                              "Bytes Received: R\"" % tip)
        user, gdi = int(m.group(1)), int(m.group(2))
        if user > 100 or gdi > 100:
            raise CheckFailed("tooltip %r: a percentage above 100" % tip)
        # Without a dial-up link the byte boxes keep their first text.
        if not ppp_interfaces() and (m.group(3), m.group(4)) != ("0", "0"):
            raise CheckFailed("tooltip %r: byte counts without a ppp link" % tip)
        return tip, user, gdi

    def wait_summary(self, accept, what):
        """Polls until accept(user, gdi, before, after) holds for the tooltip
        and the /proc figures read just before and after it."""
        state = {}

        def probe():
            before = table_load()
            tip, user, gdi = self.summary()
            after = table_load()
            state.update(tip=tip, before=before, after=after)
            return accept(user, gdi, before, after)
        if not wait_for(probe, STEP_TIMEOUT):
            raise CheckFailed("tooltip %r; /proc gives User/GDI %s before and %s after "
                              "reading it; expected %s" % (
                                  state.get("tip"), state.get("before"),
                                  state.get("after"), what))

    @staticmethod
    def near(value, i, before, after, slack=1):
        # The tooltip lags /proc by up to a tick and a watcher poll.
        return min(before[i], after[i]) - slack <= value <= max(before[i], after[i]) + slack

    def check_tooltip_summary(self):
        if not self.watcher.find(lambda f: f[0] == "tooltip" and f[1] == self.item and
                                 any(f[2:]), STEP_TIMEOUT):
            raise CheckFailed("the tray item's tooltip stayed empty for %ds" % STEP_TIMEOUT)
        self.wait_summary(
            lambda u, g, b, a: self.near(u, 0, b, a) and self.near(g, 1, b, a),
            "both within a point of /proc")

    def check_tooltip_follows_threads(self):
        # The User figure moves when the task table fills: hold enough idle
        # threads to raise it by two points, then let them go.
        threads = int(read_text("/proc/loadavg").split()[3].split("/")[1])
        limit = min(int(read_text("/proc/sys/kernel/threads-max")),
                    int(read_text("/proc/sys/kernel/pid_max")))
        _, start_user, _ = self.summary()
        target = start_user + 2
        if target > 99:
            raise CheckSkipped("the task table is already %d%% in use" % start_user)
        # used >= target once threads > limit * (target - 1) / 100
        need = limit * (target - 1) // 100 + 1 - threads
        need += max(32, need // 20)  # others may end threads meanwhile
        if need > MAX_THREADS:
            raise CheckSkipped("raising User by two points takes %d threads "
                               "(table limit %d)" % (need, limit))
        with Load("threads", need):
            self.wait_summary(
                lambda u, g, b, a: u >= target and self.near(u, 0, b, a),
                "User at least %d%% with %d more threads" % (target, need))
        self.wait_summary(
            lambda u, g, b, a: u <= start_user + 1 and self.near(u, 0, b, a),
            "User back to at most %d%% once they ended" % (start_user + 1))

    def window_shot(self, name):
        """Screenshot path and the client area's top-left on it."""
        info = wininfo(self.window)
        if not info or info["map_state"] != "IsViewable":
            raise CheckFailed("the main window is not viewable")
        path = os.path.join(self.out, name)
        screenshot(path)
        return path, info["abs_x"], info["abs_y"]

    def mem_bar(self, path, x0, y0):
        """Length of the MEM bar, read on the bar's top row (the percentage
        text stays clear of it): blue from the left, black after it."""
        row = pixel_row(path, x0 + BAR_X, y0 + BAR_TOP["MEM"], BAR_WIDTH)
        if len(row) != BAR_WIDTH:
            raise CheckFailed("could not read the MEM bar from %s" % path)
        n = 0
        while n < len(row) and row[n] == MEM_BLUE:
            n += 1
        stray = set(row[n:]) - {BAR_BACKGROUND}
        if stray:
            raise CheckFailed("the MEM bar's top row in %s shows %s after %d blue "
                              "pixels, not only black" % (path, sorted(stray), n))
        return n

    def wait_mem_bar(self, accept, what):
        """Polls until the MEM bar agrees with /proc/meminfo (read before and
        after the screenshot, a pixel of rounding either way) and
        accept(length) holds; returns the length."""
        state = {}

        def probe():
            before = mem_bar_px(*meminfo())
            path, x0, y0 = self.window_shot("mem-gauge.png")
            length = self.mem_bar(path, x0, y0)
            after = mem_bar_px(*meminfo())
            state.update(length=length, before=before, after=after)
            if min(before, after) - 1 <= length <= max(before, after) + 1 and accept(length):
                return length
            return None
        length = wait_for(probe, STEP_TIMEOUT)
        if length is None:
            raise CheckFailed("MEM bar %s px, /proc/meminfo gives %s..%s px; expected %s" % (
                state.get("length"), state.get("before"), state.get("after"), what))
        return length

    def check_gauges_follow_memory(self):
        total, avail = meminfo()
        # A share of what is free, never more than the bar needs to move well.
        size = min(MAX_ALLOC, avail * 1024 * 15 // 100, total * 1024 * 12 // BAR_WIDTH)
        growth = BAR_WIDTH * size // (total * 1024)
        if growth < MIN_MEM_GROWTH_PX:
            raise CheckSkipped("a safe allocation (%d MiB of %d MiB) moves the bar by "
                               "only %d px" % (size >> 20, total >> 10, growth))
        # Half the expected move counts: the rest of the machine moves too.
        step = (growth + 1) // 2
        start = self.wait_mem_bar(lambda n: True, "the bar to match")
        with Load("memory", size):
            grown = self.wait_mem_bar(
                lambda n: n >= start + step,
                "at least %d px (from %d) with %d MiB more in use" % (
                    start + step, start, size >> 20))
        self.wait_mem_bar(lambda n: n <= grown - step,
                          "at most %d px once the %d MiB were freed" % (
                              grown - step, size >> 20))

    def check_gauge_bands(self):
        # Each resource bar shows its band colour (the bar, or the percentage
        # written in the bar's colour while the bar is still empty) and no
        # other band's: GDI and USER as the tooltip's figures, SYS as the
        # busier of the two tables.
        state = {}

        def probe():
            _, user, gdi = self.summary()
            path, x0, y0 = self.window_shot("gauges.png")
            _, user2, gdi2 = self.summary()
            if (user, gdi) != (user2, gdi2):
                return False  # moved while we looked
            wrong = []
            for name, used in (("GDI", gdi), ("USER", user), ("SYS", max(user, gdi))):
                want = band_colour(used)
                if want is None:
                    continue
                seen = colours(path, BAR_WIDTH, BAR_HEIGHT, x0 + BAR_X, y0 + BAR_TOP[name])
                bands = {c for _, c in BANDS} & seen
                if bands != {want}:
                    wrong.append("%s at %d%% shows %s, expected %s" % (
                        name, used, sorted(bands) or "no band colour", want))
            state["wrong"] = wrong
            return not wrong
        if not wait_for(probe, STEP_TIMEOUT):
            raise CheckFailed("; ".join(state.get("wrong") or ["the tooltip kept moving"]))

    def item_path(self):
        fields = self.watcher.latest("registered", self.item)
        return fields[2] if fields and len(fields) > 2 else "/StatusNotifierItem"

    def bus_call(self, path, method, *args):
        return run("gdbus", "call", "--session", "--dest", self.item, "--object-path", path,
                   "--method", method, "--", *args, check=True)

    def check_tray_menu(self):
        """The host shows the icon's menu itself, read over D-Bus: the
        program's popup menu is there, a choice in it takes effect, and a
        single click on the icon restores the program."""
        answer = self.bus_call(self.item_path(), "org.freedesktop.DBus.Properties.Get",
                               "org.kde.StatusNotifierItem", "Menu")
        m = re.search(r"objectpath '([^']*)'", answer)
        if not m or m.group(1) == "/NO_DBUSMENU":
            raise CheckFailed("the tray item exports no menu: %s" % answer.strip())
        menu = m.group(1)
        self.bus_call(menu, "com.canonical.dbusmenu.AboutToShow", "0")
        layout = self.bus_call(menu, "com.canonical.dbusmenu.GetLayout", "0", "1", "@as []")
        # Each child: (id, {... 'label': <'...'> ...}, [...])
        items = [(int(i), label) for i, label in re.findall(
            r"<\((\d+), \{[^}]*?'label': <'([^']*)'>", layout)]
        labels = [label for _, label in items]
        want = ["Windows", "_Link", "_Expand", "_Restore", "_Minimize", "_Help", "E_xit"]
        if labels != want:
            raise CheckFailed("the tray menu's items are %r, expected %r" % (labels, want))
        minimize = dict((label, i) for i, label in items)["_Minimize"]
        self.bus_call(menu, "com.canonical.dbusmenu.Event", str(minimize), "clicked", "<int32 0>", "uint32 0")
        if not wait_for(lambda: (wininfo(self.window) or {}).get("map_state") != "IsViewable", STEP_TIMEOUT):
            raise CheckFailed("\"&Minimize\" chosen in the host's menu left the window on screen")
        self.bus_call(self.item_path(), "org.kde.StatusNotifierItem.Activate", "0", "0")
        if not wait_for(lambda: (wininfo(self.window) or {}).get("map_state") == "IsViewable", STEP_TIMEOUT):
            raise CheckFailed("a single click on the tray item did not bring the window back")

    def check_tray_unregistered(self):
        if not self.watcher.find(lambda f: f[0] == "unregistered" and f[1] == self.item,
                                 STEP_TIMEOUT):
            raise CheckFailed("the watcher still lists %s after the program ended" % self.item)

    def check_watcher_exits(self):
        code = self.watcher.stop()
        self.watcher = None
        if code != 0:
            raise CheckFailed("the watcher ended with %s on SIGTERM" % (
                "a kill" if code is None else "status %d" % code))

    def stop(self):
        super().stop()
        if self.watcher:
            self.watcher.stop()
            self.watcher = None


CHECKS = [
    ("window-appears", "check_window_appears"),
    ("client-area-146x252", "check_client_size"),
    ("frame-at-0-0", "check_frame_at_origin"),
    ("effect-labels-drawn", "check_effect_labels"),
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

# The second run, with the StatusNotifierItem watcher.
SNI_CHECKS = [
    ("sni-watcher-ready", "check_watcher_ready"),
    ("sni-program-starts", lambda s: (s.prepare(), s.start())),
    ("sni-window-appears", "check_window_appears"),
    ("sni-tray-registered", "check_tray_registered"),
    ("tooltip-summary", "check_tooltip_summary"),
    ("tooltip-follows-threads", "check_tooltip_follows_threads"),
    ("gauges-follow-memory", "check_gauges_follow_memory"),
    ("gauge-bands-match-tooltip", "check_gauge_bands"),
    ("sni-tray-menu", "check_tray_menu"),
    ("sni-close-exits-0", "check_close_exits_cleanly"),
    ("sni-tray-unregistered", "check_tray_unregistered"),
    ("sni-watcher-exits-0", "check_watcher_exits"),
]

SNI_NEEDED_BY = {
    "sni-watcher-ready": {name for name, _ in SNI_CHECKS[1:]},
    "sni-program-starts": {name for name, _ in SNI_CHECKS[2:-1]},
    "sni-window-appears": {"gauges-follow-memory", "gauge-bands-match-tooltip",
                           "sni-close-exits-0", "sni-tray-menu"},
    "sni-tray-registered": {"tooltip-summary", "sni-tray-unregistered", "sni-tray-menu"},
    "tooltip-summary": {"tooltip-follows-threads", "gauge-bands-match-tooltip"},
    "sni-close-exits-0": {"sni-tray-unregistered"},
}


# --- the third run: a bad machine registration value -------------------------

# The machine registration file an administrator may install, with a value of
# the wrong type: the first reading at start-up must be reported, not fatal.
BAD_MACHINE_REG = (
    "REGEDIT4\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\n"
    "\"RegisteredOrganization\"=\"Soci\u00e9t\u00e9 G\u00e9n\u00e9rale\"\n"
    "\"RegisteredOwner\"=dword:00000001\n")
BAD_VALUE_REPORT = "Invalid data type for 'RegisteredOwner'."


class BadMachineSession(Session):
    """Runs the program in a mount namespace of its own whose /etc is an
    overlay holding the bad machine file: the machine's own /etc is never
    written. Needs root for the namespace."""

    def __init__(self, args):
        args = argparse.Namespace(**vars(args))
        args.out = os.path.join(args.out, "badreg")
        super().__init__(args)

    def start(self):
        if os.geteuid() != 0 or not shutil.which("unshare"):
            raise CheckSkipped("needs root and unshare for a private /etc")
        layer = os.path.join(self.out, "etc-layer")
        shutil.rmtree(layer, ignore_errors=True)
        for d in ("upper", "work", "file"):
            os.makedirs(os.path.join(layer, d))
        machine_reg = os.path.join(layer, "file", "machine.reg")
        with open(machine_reg, "w", encoding="utf-8") as f:
            f.write(BAD_MACHINE_REG)
        script = ('mount -t overlay overlay -o lowerdir=/etc,upperdir="$1",workdir="$2" /etc '
                  '&& mkdir -p /etc/lumbra && cp "$3" /etc/lumbra/machine.reg && exec "$4"')
        self.stdout = open(os.path.join(self.out, "lumbra.stdout.log"), "w")
        self.stderr_path = os.path.join(self.out, "lumbra.stderr.log")
        self.stderr = open(self.stderr_path, "w")
        # unshare and sh exec: the process is the program itself.
        self.proc = subprocess.Popen(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh",
             os.path.join(layer, "upper"), os.path.join(layer, "work"), machine_reg,
             self.binary],
            cwd=self.workdir, env=self.env, stdin=subprocess.DEVNULL,
            stdout=self.stdout, stderr=self.stderr)

    def report_box(self):
        """A viewable window of the program other than its main window."""
        for w in client_list():
            if window_pid(w) == self.proc.pid and window_name(w) != TITLE:
                info = wininfo(w)
                if info and info["map_state"] == "IsViewable":
                    return w
        return None

    def check_error_reported(self):
        def probe():
            if self.proc.poll() is not None:
                raise CheckFailed("the program ended with %d (stderr: %s)" % (
                    self.proc.returncode, read_text(self.stderr_path).strip()[-300:]))
            return self.report_box()
        box = wait_for(probe, START_TIMEOUT)
        if not box:
            raise CheckFailed("no error report appeared")
        screenshot(os.path.join(self.out, "report.png"))
        if BAD_VALUE_REPORT not in read_text(self.stderr_path):
            raise CheckFailed("the report does not say %r" % BAD_VALUE_REPORT)
        self.box = box

    def check_goes_on_after_report(self):
        # The main window is up behind the report, with what could be read.
        self.check_window_appears()
        def closed():
            return not wininfo(self.box) or wininfo(self.box)["map_state"] != "IsViewable"

        def focused():
            return run("xdotool", "getwindowfocus").strip() == str(self.box)
        # As a person does: the report in front and taking keys, then Return;
        # on a loaded machine the splash may take the focus back first.
        deadline = time.monotonic() + STEP_TIMEOUT
        while not closed() and time.monotonic() < deadline:
            run("xdotool", "windowactivate", "--sync", str(self.box))
            if wait_for(focused, 1.0):
                run("xdotool", "key", "--clearmodifiers", "Return")
            wait_for(closed, 1.0)
        if not closed():
            raise CheckFailed("the report did not close on Return")
        # Each sampling tick reads again and fails again: the reports come
        # one at a time, and the program goes on.
        time.sleep(1.0)
        if self.proc.poll() is not None:
            raise CheckFailed("the program ended with %d" % self.proc.returncode)
        if not self.find_main_window():
            raise CheckFailed("the main window is gone")
        screenshot(os.path.join(self.out, "after-report.png"))


BAD_MACHINE_CHECKS = [
    ("badreg-program-starts", lambda s: (s.prepare(), s.start())),
    ("badreg-error-reported", "check_error_reported"),
    ("badreg-window-after-report", "check_goes_on_after_report"),
]

BAD_MACHINE_NEEDED_BY = {
    "badreg-program-starts": {"badreg-error-reported", "badreg-window-after-report"},
    "badreg-error-reported": {"badreg-window-after-report"},
}


# --- the settings: kept between runs, and a clean end on a signal -----------

# The "&Title Off" text button, in the client area.
TITLE_BUTTON = (30, 215)
WIDE_CLIENT_WIDTH = 389
SETTING = re.compile(r'^"([^"]+)"="((?:[^"\\]|\\.)*)"$', re.M)
INI_KEY = re.compile(r"^(\w+)=([^\r\n]*)", re.M)


class SettingsSession(Session):
    """Sets Lumbra up, closes it, and finds it the same way at the next
    start; then ends it with a plain kill and finds its settings saved."""

    def __init__(self, args):
        args = argparse.Namespace(**vars(args))
        args.out = os.path.join(args.out, "settings")
        super().__init__(args)

    def registry_path(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "lumbra", "registry.reg")

    def ini_path(self):
        return os.path.join(self.workdir, "lumbra.ini")

    def settings(self):
        return dict(SETTING.findall(read_text(self.registry_path())))

    def ini_keys(self):
        return INI_KEY.findall(read_text(self.ini_path()))

    def restart(self):
        self.proc = None
        self.start()
        self.check_window_appears()

    def decorated(self):
        ext = prop_ints(self.window, "_NET_FRAME_EXTENTS") or [0, 0, 0, 0]
        return ext[2] > ext[3]

    def check_first_start(self):
        self.prepare()
        self.start()
        self.check_window_appears()
        self.check_client_size()
        self.check_frame_at_origin()
        if not wait_for(lambda: "_NET_WM_STATE_ABOVE" in (prop(self.window, "_NET_WM_STATE") or ""),
                        STEP_TIMEOUT):
            raise CheckFailed("not on top: _NET_WM_STATE is %r" % prop(self.window, "_NET_WM_STATE"))
        if not self.decorated():
            raise CheckFailed("no title bar: frame extents %r" %
                              prop_ints(self.window, "_NET_FRAME_EXTENTS"))

    def check_title_off(self):
        run("xdotool", "mousemove", "--window", str(self.window), *map(str, TITLE_BUTTON), "click", "1",
            check=True)
        if not wait_for(lambda: not self.decorated(), STEP_TIMEOUT):
            raise CheckFailed("still decorated: frame extents %r" %
                              prop_ints(self.window, "_NET_FRAME_EXTENTS"))
        self.check_client_size()
        screenshot(os.path.join(self.out, "title-off.png"))

    def check_close_saves(self):
        self.check_close_exits_cleanly()
        want = {"title": "false", "ontop": "true", "extended": "false", "update": "100"}
        got = self.settings()
        if got != want:
            raise CheckFailed("registry holds %r, expected %r" % (got, want))
        keys = [k for k, _ in self.ini_keys()]
        if keys != ["Top", "Left", "Width", "Height"]:
            raise CheckFailed("lumbra.ini keys %r" % keys)

    def check_start_as_saved(self):
        with open(self.registry_path(), "w") as f:
            f.write('REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\lumbra]\n'
                    '"title"="TRUE"\n"update"=" 250"\n"extended"="true"\n')
        # The size saved by the last run stays: read back before any window
        # is framed, it must give the same client area.
        size = "".join("%s=%s\r\n" % (k, v) for k, v in self.ini_keys() if k in ("Width", "Height"))
        with open(self.ini_path(), "w") as f:
            f.write("; placed by hand\r\n[tpossave]\r\nleft=300\r\nTop=0x20\r\n" + size)
        self.restart()
        state = {}

        def probe():
            info = wininfo(self.window) or {}
            ext = prop_ints(self.window, "_NET_FRAME_EXTENTS") or [0, 0, 0, 0]
            state.update(info=info, ext=ext)
            frame = (info.get("abs_x", 0) - ext[0], info.get("abs_y", 0) - ext[2])
            return (not self.decorated() and (info.get("width"), info.get("height")) ==
                    (WIDE_CLIENT_WIDTH, CLIENT_SIZE[1]) and frame == (300, 32))
        if not wait_for(probe, STEP_TIMEOUT):
            raise CheckFailed("window %r with frame extents %r; expected no title bar, client %dx%d, "
                              "frame at 300,32" % (state.get("info"), state.get("ext"), WIDE_CLIENT_WIDTH,
                                                   CLIENT_SIZE[1]))
        screenshot(os.path.join(self.out, "as-saved.png"))

    def check_term_saves(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            code = self.proc.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise CheckFailed("still running %ds after SIGTERM" % STEP_TIMEOUT)
        if code != 0:
            raise CheckFailed("ended with status %d after SIGTERM" % code)
        got = self.settings()
        if got.get("title") != "false" or got.get("update") != " 250":
            raise CheckFailed("registry holds %r after SIGTERM" % got)
        # Key names match without regard to case; a key keeps its own.
        keys = {k.lower(): v for k, v in self.ini_keys()}
        if (keys.get("left"), keys.get("top")) != ("300", "32"):
            raise CheckFailed("lumbra.ini after SIGTERM: %r" % read_text(self.ini_path()))


    def check_display_lost_saves(self):
        """A display of its own that dies under the program, as the X server
        does at the end of a session without a session manager."""
        os.remove(self.registry_path())
        with PrivateDisplay() as display:
            env = dict(self.env, DISPLAY=display.name)
            with open(os.path.join(self.out, "display-lost.stderr.log"), "w") as err:
                proc = self.start_on(env, err, self.binary)
                time.sleep(0.5)
                display.end()
                code = self.wait_for_end(proc, "its display died")
        if code != 0:
            raise CheckFailed("ended with status %d when its display died" % code)
        got = self.settings()
        if sorted(got) != ["extended", "ontop", "title", "update"]:
            raise CheckFailed("registry holds %r after the display died" % got)

    def check_logoff_race(self):
        """A log-off: the session manager's SIGTERM and the display going away
        at the same moment, in either order, many times over; the release
        build and, when given, the sanitizer build."""
        binaries = [("release", self.binary)]
        if self.sanitizer_binary:
            binaries.append(("sanitizer", self.sanitizer_binary))
        for kind, binary in binaries:
            rounds = LOGOFF_RACE_ROUNDS[kind]
            for n in range(rounds):
                signal_first = n % 2 == 0
                # From together to 10 ms apart, spread over the rounds.
                gap = LOGOFF_RACE_MAX_GAP * (n // 2) / max(1, rounds // 2 - 1)
                self.logoff_once(kind, binary, n, signal_first, gap)

    def logoff_once(self, kind, binary, n, signal_first, gap):
        if os.path.exists(self.registry_path()):
            os.remove(self.registry_path())
        what = "%s round %d (%s first, %.1f ms apart)" % (
            kind, n, "SIGTERM" if signal_first else "display end", gap * 1000)
        with PrivateDisplay() as display:
            env = dict(self.env, DISPLAY=display.name, **SANITIZER_ENV.get(kind, {}))
            with open(os.path.join(self.out, "logoff-%s-%d.stderr.log" % (kind, n)), "w") as err:
                proc = self.start_on(env, err, binary)
                time.sleep(LOGOFF_SETTLE)
                if signal_first:
                    proc.send_signal(signal.SIGTERM)
                    time.sleep(gap)
                    display.end()
                else:
                    display.end()
                    time.sleep(gap)
                    proc.send_signal(signal.SIGTERM)
                code = self.wait_for_end(proc, what)
        if code != 0:
            raise CheckFailed("%s: ended with status %d" % (what, code))
        got = self.settings()
        if sorted(got) != ["extended", "ontop", "title", "update"]:
            raise CheckFailed("%s: registry holds %r" % (what, got))

    def start_on(self, env, err, binary):
        """Starts `binary` on another display; returns once start-up has read
        its settings."""
        proc = subprocess.Popen([binary], cwd=self.workdir, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=err)
        # The settings key is made as soon as start-up reads it.
        if not wait_for(lambda: os.path.exists(self.registry_path()), START_TIMEOUT):
            proc.kill()
            proc.wait()
            raise CheckFailed("the program did not start on the private display")
        return proc

    def wait_for_end(self, proc, what):
        try:
            return proc.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            raise CheckFailed("still running %ds after %s" % (STEP_TIMEOUT, what))


# A log-off race: rounds of each build, the widest gap between the signal and
# the display's end, and the time the program runs before both come.
LOGOFF_RACE_ROUNDS = {"release": 20, "sanitizer": 10}
LOGOFF_RACE_MAX_GAP = 0.010
LOGOFF_SETTLE = 0.5
# As the unit tests run under the sanitizers: any finding ends the program
# with a status of its own.
SANITIZER_ENV = {"sanitizer": {"ASAN_OPTIONS": "detect_leaks=1",
                               "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"}}


class PrivateDisplay:
    """An Xvfb of its own for a program to lose, with `name` to put in
    DISPLAY; `end()` ends the server as the end of a session does."""

    def __enter__(self):
        if not shutil.which("Xvfb"):
            raise CheckSkipped("no Xvfb")
        self.pipe, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-screen", "0",
                                      "640x480x24"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(w)
        try:
            # Xvfb writes the number and then its line end, and dies if the
            # pipe is closed between the two: read the whole line, and keep
            # the pipe open while it runs.
            line = b""
            while not line.endswith(b"\n"):
                chunk = os.read(self.pipe, 16)
                if not chunk:
                    break
                line += chunk
            number = line.decode().strip()
            if not number:
                raise CheckFailed("the private Xvfb did not start")
            self.name = ":" + number
            if not wait_for(lambda: subprocess.run(["xdpyinfo", "-display", self.name],
                                                   stdout=subprocess.DEVNULL,
                                                   stderr=subprocess.DEVNULL).returncode == 0,
                            STEP_TIMEOUT):
                raise CheckFailed("the private Xvfb on %s takes no connection" % self.name)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def end(self):
        # A server that ends takes its clients' connections with it; ended
        # by a signal it can catch, it leaves no socket behind.
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()

    def __exit__(self, *exc):
        self.end()
        os.close(self.pipe)
        return False


SETTINGS_CHECKS = [
    ("settings-first-start-on-top-with-title", "check_first_start"),
    ("settings-title-off-keeps-client", "check_title_off"),
    ("settings-close-saves", "check_close_saves"),
    ("settings-start-as-saved", "check_start_as_saved"),
    ("settings-term-ends-and-saves", "check_term_saves"),
    ("settings-display-lost-ends-and-saves", "check_display_lost_saves"),
    ("settings-logoff-race-ends-once-and-saves", "check_logoff_race"),
]

SETTINGS_NEEDED_BY = {
    "settings-first-start-on-top-with-title": {"settings-title-off-keeps-client", "settings-close-saves",
                                               "settings-start-as-saved", "settings-term-ends-and-saves"},
    "settings-title-off-keeps-client": {"settings-close-saves"},
    "settings-start-as-saved": {"settings-term-ends-and-saves"},
}


# --- the splash and about window, and its link -------------------------------

ABOUT_TITLE = "A:LSKDHIA;sli"
ABOUT_SIZE = (313, 110)
SPLASH_MS = 3000
# In the main window's client area: the "&About" text button; in the about
# window's: its link.
ABOUT_BUTTON = (72, 235)
LINK = (156, 91)
HOME_PAGE = "http://lumbra.example.org"


class AboutSession(Session):
    """The splash at start, "&About", and the link, opened through a
    recording stand-in for the desktop's URL opener: no browser runs."""

    def __init__(self, args):
        args = argparse.Namespace(**vars(args))
        args.out = os.path.join(args.out, "about")
        super().__init__(args)

    def prepare(self):
        super().prepare()
        # The desktop's default web browser, as GIO finds it: a desktop file
        # and the user's mimeapps.list, its program a harmless script.
        home = self.env["HOME"]
        bin_dir = os.path.join(self.out, "bin")
        os.makedirs(bin_dir, exist_ok=True)
        self.opened = os.path.join(self.out, "opened.txt")
        scripts = {
            "xdg-open": '#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done >> "%s"\n' % self.opened,
            "lumbra-test-browser": "#!/bin/sh\nexit 0\n",
        }
        for name, text in scripts.items():
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        apps = os.path.join(home, ".local", "share", "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "lumbra-test-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test Browser\n"
                    "Exec=lumbra-test-browser %u\nMimeType=text/html;x-scheme-handler/http;\n")
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/html=lumbra-test-browser.desktop\n"
                    "x-scheme-handler/http=lumbra-test-browser.desktop\n")
        self.env["PATH"] = bin_dir + os.pathsep + self.env.get("PATH", "")

    def find_about_window(self):
        for w in client_list():
            if window_name(w) == ABOUT_TITLE and window_pid(w) == self.proc.pid:
                info = wininfo(w)
                if info and info["map_state"] == "IsViewable":
                    return w
        return None

    def states(self, window):
        return prop(window, "_NET_WM_STATE") or ""

    def check_splash(self):
        self.prepare()
        self.start()
        started = time.monotonic()
        about = wait_for(self.find_about_window, START_TIMEOUT)
        if not about:
            raise CheckFailed("no splash window %r appeared" % ABOUT_TITLE)
        screenshot(os.path.join(self.out, "splash.png"))
        info = wininfo(about)
        screen = [int(v) for v in re.search(r"dimensions:\s+(\d+)x(\d+)", run("xdpyinfo")).groups()]
        want = ((screen[0] - ABOUT_SIZE[0]) // 2, (screen[1] - ABOUT_SIZE[1]) // 2)
        if (info["width"], info["height"]) != ABOUT_SIZE or (info["abs_x"], info["abs_y"]) != want:
            raise CheckFailed("splash %r, expected %dx%d at %d,%d" % (info, *ABOUT_SIZE, *want))
        ext = prop_ints(about, "_NET_FRAME_EXTENTS") or [0, 0, 0, 0]
        if any(ext):
            raise CheckFailed("the splash is framed: extents %r" % ext)
        if not wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.states(about), STEP_TIMEOUT):
            raise CheckFailed("the splash is not on top: %r" % self.states(about))
        if "_NET_WM_STATE_SKIP_TASKBAR" not in self.states(about):
            raise CheckFailed("the splash has a taskbar entry: %r" % self.states(about))
        self.check_window_appears()
        if "_NET_WM_STATE_ABOVE" in self.states(self.window) and self.find_about_window():
            raise CheckFailed("the main window is on top while the splash is up")
        if not wait_for(lambda: not self.find_about_window(), SPLASH_MS / 1000.0 + STEP_TIMEOUT):
            raise CheckFailed("the splash is still up")
        gone = time.monotonic() - started
        if gone < SPLASH_MS / 1000.0 - 0.5:
            raise CheckFailed("the splash went after %.1f s" % gone)
        if not wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.states(self.window), STEP_TIMEOUT):
            raise CheckFailed("the main window is not on top again: %r" % self.states(self.window))

    def check_about_button(self):
        run("xdotool", "mousemove", "--window", str(self.window), *map(str, ABOUT_BUTTON), "click", "1",
            check=True)
        self.about = wait_for(self.find_about_window, STEP_TIMEOUT)
        if not self.about:
            raise CheckFailed("\"&About\" did not show the about window")
        time.sleep(SPLASH_MS / 1000.0 + 0.5)
        if not self.find_about_window():
            raise CheckFailed("the about window went by itself")
        screenshot(os.path.join(self.out, "about.png"))

    def check_link_opens(self):
        run("xdotool", "mousemove", "--window", str(self.about), *map(str, LINK), "click", "1", check=True)
        if not wait_for(lambda: os.path.exists(self.opened), STEP_TIMEOUT):
            raise CheckFailed("the URL opener was not started")
        opened = read_text(self.opened).splitlines()
        if opened != [HOME_PAGE]:
            raise CheckFailed("the opener got %r, expected [%r]" % (opened, HOME_PAGE))
        if not wait_for(lambda: not self.find_about_window(), SPLASH_MS / 1000.0 + STEP_TIMEOUT):
            raise CheckFailed("the about window did not go after the link was clicked")


ABOUT_CHECKS = [
    ("about-splash-centred-on-top-for-3s", "check_splash"),
    ("about-shown-by-its-button", "check_about_button"),
    ("about-link-opens-home-page", "check_link_opens"),
]

ABOUT_NEEDED_BY = {
    "about-splash-centred-on-top-for-3s": {"about-shown-by-its-button", "about-link-opens-home-page"},
    "about-shown-by-its-button": {"about-link-opens-home-page"},
}


def run_checks(s, checks, needed_by):
    """Runs the checks in order. One that fails, or cannot run, takes those
    that need it along, naming the first failure as the reason."""
    blocked = {}
    for name, method in checks:
        if name in blocked:
            s.report(name, False, "not run: %s failed" % blocked[name])
            ok = False
        else:
            fn = getattr(s, method) if isinstance(method, str) else (lambda: method(s))
            ok = s.check(name, fn)
        if not ok:
            for dep in needed_by.get(name, ()):
                blocked.setdefault(dep, blocked.get(name, name))


def run_session(s, checks, needed_by, built):
    """Runs a session whose first check starts the program; stops it after."""
    try:
        if not built:
            for name, _ in checks:
                s.report(name, False, "not run: the program was not built")
        else:
            run_checks(s, checks, needed_by)
    finally:
        s.stop()
    return s


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the lumbra program")
    parser.add_argument("--out", required=True, help="logs and screenshots")
    parser.add_argument("--sanitizer-binary", help="the lumbra program of the sanitizer build, "
                        "for the checks that repeat a race")
    parser.add_argument("--watcher", help="the StatusNotifierItem watcher "
                        "(default: lumbra_sni_watcher beside --binary)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    if not os.environ.get("DISPLAY"):
        print("FAIL e2e-setup: no DISPLAY; run under scripts/desktop.sh", flush=True)
        print("e2e: 0 passed, 1 failed")
        return 1

    built = os.access(args.binary, os.X_OK)
    s = Session(args)
    try:
        if not built:
            s.report("program-starts", False, "%s is not an executable" % args.binary)
            for name, _ in CHECKS:
                s.report(name, False, "not run: the program was not built")
        elif s.check("program-starts", lambda: (s.prepare(), s.start())):
            run_checks(s, CHECKS, NEEDED_BY)
        else:
            for name, _ in CHECKS:
                s.report(name, False, "not run: the program did not start")
    finally:
        s.stop()

    # The watcher starts only now: the checks above need tint2's XEmbed tray,
    # which Qt leaves alone while a watcher is on the bus.
    t = run_session(TraySession(args), SNI_CHECKS, SNI_NEEDED_BY, built)
    b = run_session(BadMachineSession(args), BAD_MACHINE_CHECKS, BAD_MACHINE_NEEDED_BY, built)
    k = run_session(SettingsSession(args), SETTINGS_CHECKS, SETTINGS_NEEDED_BY, built)
    a = run_session(AboutSession(args), ABOUT_CHECKS, ABOUT_NEEDED_BY, built)
    from commands_session import COMMANDS_CHECKS, COMMANDS_NEEDED_BY, CommandsSession
    c = run_session(CommandsSession(args), COMMANDS_CHECKS, COMMANDS_NEEDED_BY, built)
    from installed_session import INSTALLED_CHECKS, INSTALLED_NEEDED_BY, InstalledSession
    i = run_session(InstalledSession(args), INSTALLED_CHECKS, INSTALLED_NEEDED_BY, built)
    from link_session import LINK_CHECKS, LINK_NEEDED_BY, LinkSession
    n = run_session(LinkSession(args), LINK_CHECKS, LINK_NEEDED_BY, built)

    sessions = (s, t, b, k, a, c, i, n)
    results = [r for session in sessions for r in session.results]
    passed = sum(1 for r in results if r)
    failed = len(results) - passed
    skipped = sum(session.skipped for session in sessions)
    print("e2e logs and screenshots: %s" % os.path.abspath(args.out))
    print("e2e: %d passed, %d failed%s" % (
        passed, failed, ", %d skipped" % skipped if skipped else ""), flush=True)
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
