"""A run of the program on the desktop, with the checks every session shares:
its main window, its place and size, its tray icon and menus, and a clean
exit."""
import os
import shutil
import signal
import subprocess

from e2e_checks import CheckFailed, CheckSkipped, START_TIMEOUT, STEP_TIMEOUT, run, wait_for
from x_queries import (
    client_list, panel_window, prop, prop_ints, root_children, screenshot, tree_ids, window_class, window_name,
    window_pid, wininfo)

TITLE = "Lumbra"
CLIENT_SIZE = (146, 252)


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

    def lay_out_program(self):
        """A fresh directory of the session's own with the program and the
        files it opens from its working directory; the program's path goes
        to `binary`, the directory (returned) to `workdir`."""
        app = os.path.join(self.out, "app")
        shutil.rmtree(app, ignore_errors=True)
        os.makedirs(app)
        binary = os.path.abspath(self.args.binary)
        self.binary = os.path.join(app, os.path.basename(binary))
        shutil.copy2(binary, self.binary)
        src = os.path.dirname(binary)
        for name in sorted(os.listdir(src)):
            if name.endswith(".ico") or name.endswith(".html"):
                shutil.copy2(os.path.join(src, name), app)
        self.workdir = app
        return app

    # The program runs from a fresh directory of its own with a fresh
    # configuration, so no setting a developer saved can change what we see.
    def prepare(self):
        app = self.lay_out_program()
        self.sanitizer_binary = None
        given = getattr(self.args, "sanitizer_binary", None)
        if given and os.access(given, os.X_OK):
            self.sanitizer_binary = os.path.join(app, "lumbra-sanitizer")
            shutil.copy2(given, self.sanitizer_binary)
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

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
