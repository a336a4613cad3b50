"""The settings: kept between runs, and saved at a clean end on a signal or
when the display goes away."""
import argparse
import os
import shutil
import signal
import subprocess
import time

from e2e_checks import CheckFailed, CheckSkipped, START_TIMEOUT, STEP_TIMEOUT, read_text, run, wait_for
from e2e_session import CLIENT_SIZE, TITLE, Session
from saved_settings import INI_KEY, SETTING, ini_section
from x_queries import client_list, prop, prop_ints, screenshot, window_name, window_pid, wininfo

# The "&Title Off" text button, in the client area.
TITLE_BUTTON = (30, 215)
WIDE_CLIENT_WIDTH = 389
# Two monitors side by side, then only the left one; the place on the right.
WIDE_SCREEN = "2560x800x24"
NARROW_SCREEN = "1280x800x24"
WIDE_SCREEN_PLACE = 1500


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

    def ini_keys(self, section="TPosSave"):
        return INI_KEY.findall(ini_section(read_text(self.ini_path()), section))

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
        frame = [k for k, _ in self.ini_keys("WindowFrame")]
        if keys != ["Top", "Left", "Width", "Height"] or frame != ["Width", "Height"]:
            raise CheckFailed("lumbra.ini keys %r, frame keys %r" % (keys, frame))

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
        self.expect_saved_end(code, "its display died")

    def check_window_destroyed_saves(self):
        """Another client destroys the program's window (a script's or a
        pager's "close"): nothing reaches the program any more, so it ends
        as with the session, its settings saved."""
        os.remove(self.registry_path())
        with open(os.path.join(self.out, "window-destroyed.stderr.log"), "w") as err:
            proc = self.start_on(self.env, err, self.binary)
            window = wait_for(lambda: self.main_window_of(proc), START_TIMEOUT)
            if not window:
                proc.kill()
                proc.wait()
                raise CheckFailed("the program showed no window")
            run("xdotool", "windowclose", str(window), check=True)
            code = self.wait_for_end(proc, "another client destroyed its window")
        self.expect_saved_end(code, "another client destroyed its window")

    def check_wide_window_back_whole(self):
        """A wide window closed on the right one of two monitors of a
        2560-wide screen starts on a 1280-wide screen whole on it, not
        fitted to the narrow width before it widens."""
        # One copy at a time: a copy still running would be woken instead.
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.wait_for_end(self.proc, "SIGTERM")
        with open(self.registry_path(), "w") as f:
            f.write('REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\lumbra]\n"title"="true"\n"extended"="true"\n')
        with open(self.ini_path(), "w") as f:
            f.write("[TPosSave]\nTop=100\nLeft=%d\n" % WIDE_SCREEN_PLACE)
        saved_display = os.environ.get("DISPLAY")
        try:
            with PrivateDisplay(WIDE_SCREEN) as display:
                os.environ["DISPLAY"] = display.name
                for name, area in (("L", "1280/339x800/212+0+0"), ("R", "1280/339x800/212+1280+0")):
                    run("xrandr", "--setmonitor", name, area, "none")
                info = self.start_and_place(display, "wide-screen")
                if info["abs_x"] < WIDE_SCREEN_PLACE:
                    raise CheckFailed("on the wide screen the window moved to %r" % info)
                self.end_on_private_display()
            with PrivateDisplay(NARROW_SCREEN) as display:
                os.environ["DISPLAY"] = display.name
                info = self.start_and_place(display, "narrow-screen")
                screenshot(os.path.join(self.out, "monitor-gone.png"))
                self.end_on_private_display()
            if info["width"] != WIDE_CLIENT_WIDTH or info["abs_x"] < 0 or info["abs_x"] + info["width"] > 1280:
                raise CheckFailed("on the 1280-wide screen the client is at %r" % info)
        finally:
            if saved_display is None:
                os.environ.pop("DISPLAY", None)
            else:
                os.environ["DISPLAY"] = saved_display

    def end_on_private_display(self):
        self.proc.send_signal(signal.SIGTERM)
        self.wait_for_end(self.proc, "SIGTERM")
        self.window_manager.terminate()
        self.window_manager.wait()

    def start_and_place(self, display, what):
        """Starts the program on the display; its client's place once it has
        settled there."""
        env = dict(self.env, DISPLAY=display.name)
        # A window manager of its own there, which lists the program's window.
        self.window_manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
        if not wait_for(lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), STEP_TIMEOUT):
            raise CheckFailed("openbox did not start on the %s" % what)
        err = open(os.path.join(self.out, "%s.stderr.log" % what), "w")
        self.proc = subprocess.Popen([self.binary], cwd=self.workdir, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=err)
        err.close()
        window = wait_for(lambda: self.main_window_of(self.proc), START_TIMEOUT)
        if not window:
            raise CheckFailed("no window on the %s" % what)
        last = [None]

        def settled():
            info = wininfo(window)
            done = info is not None and info.get("width") == WIDE_CLIENT_WIDTH and info == last[0]
            last[0] = info
            return info if done else None
        info = wait_for(settled, STEP_TIMEOUT)
        if not info:
            raise CheckFailed("the window on the %s is %r" % (what, last[0]))
        return info

    def expect_saved_end(self, code, what):
        """Status 0 and the four values written."""
        if code != 0:
            raise CheckFailed("ended with status %d when %s" % (code, what))
        got = self.settings()
        if sorted(got) != ["extended", "ontop", "title", "update"]:
            raise CheckFailed("registry holds %r after %s" % (got, what))

    @staticmethod
    def main_window_of(proc):
        return next((w for w in client_list() if window_pid(w) == proc.pid and window_name(w) == TITLE), None)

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
LOGOFF_RACE_ROUNDS = {"release": 40, "sanitizer": 10}
LOGOFF_RACE_MAX_GAP = 0.010
LOGOFF_SETTLE = 0.5
# As the unit tests run under the sanitizers: any finding ends the program
# with a status of its own.
SANITIZER_ENV = {"sanitizer": {"ASAN_OPTIONS": "detect_leaks=1",
                               "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"}}


class PrivateDisplay:
    """An Xvfb of its own for a program to lose, with `name` to put in
    DISPLAY; `end()` ends the server as the end of a session does."""

    def __init__(self, screen="640x480x24"):
        self.screen = screen

    def __enter__(self):
        if not shutil.which("Xvfb"):
            raise CheckSkipped("no Xvfb")
        self.pipe, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-screen", "0",
                                      self.screen], pass_fds=(w,), stdout=subprocess.DEVNULL,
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
    ("settings-window-destroyed-ends-and-saves", "check_window_destroyed_saves"),
    ("settings-logoff-race-ends-once-and-saves", "check_logoff_race"),
    ("settings-wide-window-back-whole-from-unplugged-monitor", "check_wide_window_back_whole"),
]

SETTINGS_NEEDED_BY = {
    "settings-first-start-on-top-with-title": {"settings-title-off-keeps-client", "settings-close-saves",
                                               "settings-start-as-saved", "settings-term-ends-and-saves"},
    "settings-title-off-keeps-client": {"settings-close-saves"},
    "settings-start-as-saved": {"settings-term-ends-and-saves"},
}
