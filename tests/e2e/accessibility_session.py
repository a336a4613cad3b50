"""The window as a screen reader reads it: the accessibility bus started on
a private session bus of the session's own and marked on (org.a11y.Status
IsEnabled, as a screen reader sets it), the tree read and its actions run
over AT-SPI by tests/e2e/atspi_tree.py; what Orca speaks for the gauges in
its flat review (speech goes to its debug log: no speech server runs); and
the context-menu keys."""
import argparse
import json
import os
import re
import shutil
import subprocess
import time

from e2e_checks import CheckFailed, CheckSkipped, START_TIMEOUT, STEP_TIMEOUT, read_text, run, wait_for
from e2e_session import Session
from x_queries import screenshot, wininfo

# Debian's interpreter, whose gi bindings read AT-SPI (the session's own
# python3 may be another).
ATSPI_PYTHON = "/usr/bin/python3"
ATSPI_TREE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_tree.py")
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
WIDE_CLIENT_WIDTH = 389
# A right click on the lamps' panel, from the client area's right edge.
RIGHT_CLICK_FROM_RIGHT = (76, 195)
ABOUT_NAME = "LUMBRA '98 Deluxe"
ABOUT_WINDOW_TEXT = "A:LSKDHIA;sli"
# Orca's flat review, from the window's top, one line a key (keypad keys of
# its desktop layout): the gauges are on the second to fifth lines.
ORCA_FLAT_REVIEW = ["KP_Subtract"] + ["KP_9"] * 5
# "SPEECH OUTPUT: 'USER progress bar 2 percent.'" in Orca's debug log.
ORCA_GAUGE = re.compile(r"SPEECH OUTPUT: '(\w+) progress bar (\d+) percent\.'")
ORCA_LABELS = {"GDI": "GDI", "USER": "User", "SYS": "System", "MEM": "Memory"}
# "GDI Resources Free 80 %": the bar shows what is in use.
FREE_FIGURE = re.compile(r"Resources Free (\d+) %$")


def walk(node):
    yield node
    for child in node["children"]:
        yield from walk(child)


def find(tree, role, name):
    return next((n for n in walk(tree) if n["role"] == role and n["name"] == name), None)


def outline(node, depth=0):
    """The tree as the closing note shows it, one object a line."""
    parts = [node["role"], repr(node["name"])]
    if node["description"]:
        parts.append("[%s]" % node["description"])
    if "value" in node:
        parts.append("value=%g" % node["value"])
    if "text" in node:
        parts.append("text=%r" % node["text"])
    if node.get("actions"):
        parts.append("actions=%s" % ",".join(node["actions"]))
    parts.append("{%s}" % ",".join(node["states"]))
    lines = ["  " * depth + " ".join(parts)]
    for child in node["children"]:
        lines += outline(child, depth + 1)
    return lines


class AccessibilitySession(Session):
    def __init__(self, args):
        args = argparse.Namespace(**vars(args))
        args.out = os.path.join(args.out, "accessibility")
        super().__init__(args)
        self.bus = None
        self.launcher = None

    # --- the accessibility bus -------------------------------------------

    def prepare(self):
        super().prepare()
        if not os.access(BUS_LAUNCHER, os.X_OK):
            raise CheckSkipped("no %s (at-spi2-core)" % BUS_LAUNCHER)
        if subprocess.run([ATSPI_PYTHON, "-c", "import gi; gi.require_version('Atspi', '2.0')"],
                          capture_output=True).returncode != 0:
            raise CheckSkipped("%s cannot load Atspi (python3-gi, gir1.2-atspi-2.0)" % ATSPI_PYTHON)
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address",
             "--address=unix:path=" + os.path.join(self.out, "session_bus_socket")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = self.bus.stdout.readline().strip()
        if not address:
            raise CheckFailed("the private session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.launcher = subprocess.Popen([BUS_LAUNCHER], env=self.env, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        status = ["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                  "--method", "org.freedesktop.DBus.Properties."]
        if not wait_for(lambda: subprocess.run(
                status[:-1] + [status[-1] + "Get", "org.a11y.Status", "IsEnabled"], env=self.env,
                capture_output=True).returncode == 0, STEP_TIMEOUT):
            raise CheckFailed("the accessibility bus did not come up on the private session bus")
        subprocess.run(status[:-1] + [status[-1] + "Set", "org.a11y.Status", "IsEnabled", "<true>"],
                       env=self.env, capture_output=True, check=True)

    def atspi(self, *args):
        done = subprocess.run([ATSPI_PYTHON, ATSPI_TREE, args[0], str(self.proc.pid), *args[1:]],
                              env=self.env, capture_output=True, text=True, timeout=STEP_TIMEOUT)
        if args[0] == "dump":
            return json.loads(done.stdout) if done.returncode == 0 else None
        if done.returncode != 0:
            raise CheckFailed("the action of %s %r could not be run: %s" % (args[1], args[2], done.stderr.strip()))
        return None

    def tree(self):
        return self.atspi("dump")

    def frame(self, tree):
        return next((c for c in tree["children"] if c["role"] == "frame" and c["name"] == "Lumbra"), None)

    # --- the checks ------------------------------------------------------

    def check_tree_appears(self):
        self.prepare()
        self.start()
        self.check_window_appears()
        # The gauges have their figures once the first tick has run.
        tree = wait_for(lambda: (lambda t: t if t and self.frame(t) and find(t, "progress bar", "GDI")
                                 and find(t, "progress bar", "GDI")["description"] else None)(self.tree()),
                        START_TIMEOUT)
        if not tree:
            raise CheckFailed("no application of pid %d with a window \"Lumbra\" on the accessibility bus" %
                          self.proc.pid)
        with open(os.path.join(self.out, "tree.txt"), "w") as f:
            f.write("\n".join(outline(tree)) + "\n")

    def check_gauges(self):
        tree = self.tree()
        for name in ("GDI", "User", "System"):
            bar = find(tree, "progress bar", name)
            if not bar or "value" not in bar:
                raise CheckFailed("no progress bar %r with a value" % name)
            figure = FREE_FIGURE.search(bar["description"])
            if not figure:
                raise CheckFailed("the %s bar's description %r gives no figure" % (name, bar["description"]))
            # The bar and its hint may come from two readings of one tick.
            if abs(bar["value"] - (100 - int(figure.group(1)))) > 1:
                raise CheckFailed("the %s bar reads %g with %r" % (name, bar["value"], bar["description"]))
        memory = find(tree, "progress bar", "Memory")
        if not memory or not 0 <= memory.get("value", -1) <= 100 or \
                not memory["description"].startswith("Physical Memory Free "):
            raise CheckFailed("the Memory bar reads %r" % memory)
        buttons = [n["name"] for n in walk(self.frame(tree)) if n["role"] == "push button"]
        if buttons != ["Title Off", "More Info", "Offtop", "About", "Exit", "Set"] and \
                buttons != ["Title Off", "More Info", "Ontop", "About", "Exit", "Set"]:
            raise CheckFailed("the push buttons are %r" % buttons)
        lamps = [n["name"] for n in walk(tree) if n["role"] == "check box"]
        if lamps != ["TX", "RX", "CD"]:
            raise CheckFailed("the lamps are %r" % lamps)
        state = find(tree, "text", "Modem Status")
        if not state or state.get("text") != "Not Connected" or "read_only" not in state["states"]:
            raise CheckFailed("the connection state box reads %r" % state)

    def open_menu(self, how, *args):
        """The menu's top-left on screen after `how` (xdotool's command);
        Escape closes it again."""
        run("xdotool", "windowactivate", "--sync", str(self.window))
        wait_for(lambda: run("xdotool", "getactivewindow").strip() == str(self.window), STEP_TIMEOUT)
        run("xdotool", how, *args, check=True)
        menus = wait_for(self.popup_menus, STEP_TIMEOUT)
        if not menus:
            screenshot(os.path.join(self.out, "no-menu-%s.png" % args[-1]))
            raise CheckFailed("%s opened no menu" % " ".join(args))
        screenshot(os.path.join(self.out, "menu-%s.png" % args[-1]))
        menu = wininfo(menus[0])
        run("xdotool", "key", "Escape", check=True)
        if not wait_for(lambda: not self.popup_menus(), STEP_TIMEOUT):
            raise CheckFailed("Escape left the menu of %s open" % " ".join(args))
        return menu["abs_x"], menu["abs_y"]

    def check_orca_speaks_the_gauges(self):
        if not shutil.which("orca"):
            raise CheckSkipped("no orca")
        log = os.path.join(self.out, "orca.debug")
        orca_env = dict(self.env)
        orca_env["HOME"] = os.path.join(self.out, "orca-home")
        orca = subprocess.Popen(["orca", "--debug-file=" + log], env=orca_env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not wait_for(lambda: os.path.exists(log) and "Screen reader on." in read_text(log), START_TIMEOUT):
                raise CheckFailed("Orca did not come up (see %s)" % log)
            run("xdotool", "windowactivate", "--sync", str(self.window))
            if not wait_for(lambda: "SPEECH OUTPUT: 'Lumbra frame" in read_text(log), START_TIMEOUT):
                raise CheckFailed("Orca said nothing of the window (see %s)" % log)
            for key in ORCA_FLAT_REVIEW:
                run("xdotool", "key", key, check=True)
                time.sleep(0.5)
            spoken = {}
            wait_for(lambda: spoken.update({ORCA_LABELS.get(m.group(1)): int(m.group(2)) for m in
                                            ORCA_GAUGE.finditer(read_text(log))}) or len(spoken) >= 4, STEP_TIMEOUT)
        finally:
            orca.terminate()
            try:
                orca.wait(timeout=STEP_TIMEOUT)
            except subprocess.TimeoutExpired:
                orca.kill()
                orca.wait()
        with open(os.path.join(self.out, "orca-speech.txt"), "w") as f:
            f.write("\n".join(line for line in read_text(log).splitlines() if "SPEECH OUTPUT" in line) + "\n")
        # The figures are the machine's and move while Orca reads: each bar
        # is spoken with a percentage, which the tree check holds to the
        # window's own figures.
        for name in ORCA_LABELS.values():
            if name not in spoken or not 0 <= spoken[name] <= 100:
                raise CheckFailed("Orca did not speak the %s bar with its percentage (heard %r)" % (name, spoken))

    def menu_opens_at_the_window(self, key):
        # Where a right click puts the menu, less the click's place in the
        # client area: the window's top-left as the program counts it.
        client = wininfo(self.window)
        click = (client["width"] - RIGHT_CLICK_FROM_RIGHT[0], RIGHT_CLICK_FROM_RIGHT[1])
        run("xdotool", "mousemove", "--sync", str(client["abs_x"] + click[0]), str(client["abs_y"] + click[1]))
        clicked = self.open_menu("click", "3")
        corner = (clicked[0] - click[0], clicked[1] - click[1])
        at = self.open_menu("key", "--clearmodifiers", key)
        if at != corner:
            raise CheckFailed("%s opened the menu at %d,%d, a right click at the window's top-left would at %d,%d "
                              "(client at %d,%d)" % (key, *at, *corner, client["abs_x"], client["abs_y"]))

    def check_shift_f10(self):
        self.menu_opens_at_the_window("shift+F10")

    def check_menu_key(self):
        self.menu_opens_at_the_window("Menu")
        # The menu's mnemonics work as after a right click: "&Expand" widens
        # the window, and a second time brings it back.
        narrow = wininfo(self.window)["width"]
        for width in (WIDE_CLIENT_WIDTH, narrow):
            run("xdotool", "windowactivate", "--sync", str(self.window))
            run("xdotool", "key", "--clearmodifiers", "Menu", check=True)
            if not wait_for(self.popup_menus, STEP_TIMEOUT):
                raise CheckFailed("the Menu key opened no menu")
            run("xdotool", "key", "e", check=True)
            if not wait_for(lambda: wininfo(self.window)["width"] == width, STEP_TIMEOUT):
                raise CheckFailed("\"&Expand\" by its mnemonic left the client %d wide, not %d" % (
                    wininfo(self.window)["width"], width))

    def check_more_info_action(self):
        self.atspi("act", "push button", "More Info")
        if not wait_for(lambda: wininfo(self.window)["width"] == WIDE_CLIENT_WIDTH, STEP_TIMEOUT):
            raise CheckFailed("the client is %d wide after \"More Info\"'s action" % wininfo(self.window)["width"])
        tree = wait_for(lambda: (lambda t: t if t and find(t, "push button", "Less Info") else None)(self.tree()),
                        STEP_TIMEOUT)
        if not tree:
            raise CheckFailed("the button is not named \"Less Info\" after the widening")
        user = find(tree, "label", "User Name:")
        if not user or "showing" not in user["states"]:
            raise CheckFailed("the information panel is not showing after the widening: %r" % user)
        screenshot(os.path.join(self.out, "wide.png"))

    def check_about_dialog(self):
        self.atspi("act", "push button", "About")

        def shown():
            t = self.tree()
            d = t and find(t, "dialog", ABOUT_NAME)
            return (t, d) if d and "showing" in d["states"] else None
        found = wait_for(shown, STEP_TIMEOUT)
        if not found:
            raise CheckFailed("no dialog %r showing after \"About\"'s action" % ABOUT_NAME)
        tree, dialog = found
        links = [n for n in walk(dialog) if n["role"] == "link" and n.get("actions")]
        if not links:
            raise CheckFailed("the about dialog has no link with an action")
        names = [n["name"] for n in walk(tree)]
        if any(ABOUT_WINDOW_TEXT in name for name in names):
            raise CheckFailed("the hidden window text is read: %r" % names)
        with open(os.path.join(self.out, "tree-about.txt"), "w") as f:
            f.write("\n".join(outline(tree)) + "\n")
        screenshot(os.path.join(self.out, "about.png"))
        # Its surface, which a click closes, can be pressed.
        self.atspi("act", "panel", "")
        if not wait_for(lambda: "showing" not in (find(self.tree(), "dialog", ABOUT_NAME) or {"states": []})["states"],
                        STEP_TIMEOUT):
            raise CheckFailed("the about dialog is still showing after its surface's action")

    def stop(self):
        super().stop()
        for proc in (self.launcher, self.bus):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


ACCESSIBILITY_CHECKS = [
    ("a11y-tree-on-the-bus", "check_tree_appears"),
    ("a11y-gauges-read-the-windows-figures", "check_gauges"),
    ("a11y-orca-speaks-the-gauges", "check_orca_speaks_the_gauges"),
    ("a11y-shift-f10-opens-the-menu", "check_shift_f10"),
    ("a11y-menu-key-opens-the-menu-and-its-mnemonics-work", "check_menu_key"),
    ("a11y-more-info-action-widens", "check_more_info_action"),
    ("a11y-about-is-a-dialog", "check_about_dialog"),
    ("a11y-close-exits-cleanly", "check_close_exits_cleanly"),
]

ACCESSIBILITY_NEEDED_BY = {
    "a11y-tree-on-the-bus": {name for name, _ in ACCESSIBILITY_CHECKS[1:]},
}
