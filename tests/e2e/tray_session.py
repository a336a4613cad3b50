"""The second run, on the same desktop with a StatusNotifierItem watcher
(lumbra_sni_watcher, built beside the program) owning the tray protocol on
the session bus, so the tray icon is published over D-Bus and its tooltip
can be read from outside: the tooltip's summary against the kernel tables in
/proc, the gauges on screen against the machine's memory and the tooltip, the
host's menu, and again a clean exit."""
import os
import re
import signal
import subprocess
import threading
import time

from e2e_checks import CheckFailed, CheckSkipped, STEP_TIMEOUT, read_text, run, wait_for
from e2e_session import Session
from machine_load import BANDS, Load, band_colour, meminfo, table_load
from x_queries import colours, pixel_row, screenshot, wininfo

# The bars inside the main window's client area, from the form's layout: each
# gauge fills a panel at x 46 inside its two one-pixel bevels, and draws its
# bar inside its own one-pixel frame.
BAR_X = 49
BAR_WIDTH = 84
BAR_HEIGHT = 20
BAR_TOP = {"GDI": 44, "USER": 71, "SYS": 98, "MEM": 126}
MEM_BLUE = "0000FF"
BAR_BACKGROUND = "000000"
# An allocation that moves the MEM bar by fewer pixels than this is too close
# to the noise of the rest of the machine to tell apart.
MIN_MEM_GROWTH_PX = 4
# Most a check makes a helper process allocate, or start as threads.
MAX_ALLOC = 3 << 30
MAX_THREADS = 3000
SUMMARY = re.compile(r"User: (\d+)% GDI: (\d+)% Bytes Sent: (\d+) Bytes Received: (\d+)")
TIP_LIMIT = 62


def mem_bar_px(total, avail):
    """Length of the MEM bar for a memory status: the used share in whole
    percent, then that share of the bar, both rounded down."""
    percent = max(0, min(100, (total - avail) * 100 // total))
    return BAR_WIDTH * percent // 100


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
