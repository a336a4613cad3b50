"""End-to-end checks of the installed program, started as the desktop's menu
starts it.

The build is installed into a staging directory (DESTDIR) with the prefix
/usr, as the package installs it. The menu entry's Exec line is run with
the entry's Path as the working directory, both taken below the staging
directory, and the staged bin/ first on PATH, where a launcher would find
the installed program. The tray must then show the band's picture, read
from the working directory, and no error report may appear. Started from
a directory without the pictures, it shows its own installed copies, with
no report either; a broken picture in the directory it starts in is still
the one it opens, and is reported, one report at a time.
"""
import argparse
import configparser
import os
import shlex
import shutil
import signal
import subprocess
import time

from e2e_checks import CheckFailed, START_TIMEOUT, STEP_TIMEOUT, read_text, wait_for
from e2e_session import Session
from machine_load import BANDS, band_colour, table_load
from saved_settings import INI_KEY, ini_section
from x_queries import (
    client_list, colours, panel_window, prop, root_children, screenshot, tree_ids, window_name, window_pid, wininfo)

PREFIX = "/usr"
LAUNCHER = "share/applications/lumbra.desktop"
# The gauge body every band picture is drawn in.
PICTURE_BODY = "C0C0C0"
# Long enough for ten sampling ticks.
TICKS = 1.0
BROKEN_PICTURE = "Icon image is not valid."


class InstalledSession(Session):
    def __init__(self, args):
        args = argparse.Namespace(**vars(args))
        args.out = os.path.join(args.out, "installed")
        super().__init__(args)
        self.stage = os.path.join(self.out, "stage")

    # --- installing, and starting as the launcher does ------------------------

    def install(self):
        shutil.rmtree(self.stage, ignore_errors=True)
        build = os.path.dirname(os.path.abspath(self.args.binary))
        env = dict(os.environ, DESTDIR=self.stage)
        with open(os.path.join(self.out, "install.log"), "w") as log:
            status = subprocess.call(["cmake", "--install", build, "--prefix", PREFIX], env=env,
                                     stdout=log, stderr=subprocess.STDOUT)
        if status != 0:
            raise CheckFailed("cmake --install ended with %d; see install.log" % status)

    def staged(self, path):
        return os.path.join(self.stage, path.lstrip("/"))

    def launcher(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.staged(os.path.join(PREFIX, LAUNCHER)), encoding="utf-8")
        section = entry["Desktop Entry"]
        # Field codes (%f, %U ...) stand for files given to the launcher: none.
        argv = [a for a in shlex.split(section["Exec"]) if not (len(a) == 2 and a[0] == "%")]
        return argv, section["Path"]

    def prepare(self):
        super().prepare()
        self.install()
        self.argv, path = self.launcher()
        self.launcher_path = path
        self.workdir = self.staged(path)
        self.env["PATH"] = self.staged(os.path.join(PREFIX, "bin")) + os.pathsep + self.env.get("PATH", "")
        self.binary = shutil.which(self.argv[0], path=self.env["PATH"])

    def start_in(self, workdir, log_name, env=None):
        self.panel = wait_for(panel_window, STEP_TIMEOUT)
        if not self.panel:
            raise CheckFailed("no tint2 panel on %s" % os.environ.get("DISPLAY"))
        self.panel_before = set(tree_ids(self.panel))
        self.top_before = set(root_children())
        self.stderr_path = os.path.join(self.out, log_name)
        self.stdout = open(os.devnull, "w")
        self.stderr = open(self.stderr_path, "w")
        self.proc = subprocess.Popen(self.argv, cwd=workdir, env=env or self.env, stdin=subprocess.DEVNULL,
                                     stdout=self.stdout, stderr=self.stderr)

    def reports(self):
        """The program's viewable dialog windows: its error reports."""
        found = []
        for w in client_list():
            if window_pid(w) != self.proc.pid:
                continue
            if "_NET_WM_WINDOW_TYPE_DIALOG" in (prop(w, "_NET_WM_WINDOW_TYPE") or ""):
                info = wininfo(w)
                if info and info["map_state"] == "IsViewable":
                    found.append(w)
        return found

    # --- the checks -----------------------------------------------------------

    def check_installed_as_packaged(self):
        self.prepare()
        if self.launcher_path != os.path.join(PREFIX, "share", "lumbra"):
            raise CheckFailed("the launcher's Path is %r" % self.launcher_path)
        if not self.binary or not self.binary.startswith(self.stage):
            raise CheckFailed("%r is not the staged program (%r)" % (self.argv[0], self.binary))

    def check_launcher_starts(self):
        self.start_in(self.workdir, "lumbra.stderr.log")
        self.check_window_appears()
        os.replace(os.path.join(self.out, "window.png"), os.path.join(self.out, "installed-window.png"))

    def check_tray_band_picture(self, shot_name="installed-tray.png"):
        # The picture of the SYS gauge's band: the gauge body and the band's
        # colour, none of the other bands' (the program's own tray picture
        # before the first tick holds all three).
        self.check_tray_docked()
        info = wininfo(self.tray_icon)
        shot = os.path.join(self.out, shot_name)
        state = {}

        def probe():
            want = band_colour(max(table_load()))
            screenshot(shot)
            seen = colours(shot, info["width"], info["height"], info["abs_x"], info["abs_y"])
            state.update(want=want, bands=sorted({c for _, c in BANDS} & seen), body=PICTURE_BODY in seen)
            return want is not None and state["bands"] == [want] and state["body"]
        if not wait_for(probe, STEP_TIMEOUT):
            raise CheckFailed("the tray shows band colours %s%s; the band's picture has %s" % (
                state.get("bands"), "" if state.get("body") else " without the gauge body", state.get("want")))

    def check_no_error_report(self):
        time.sleep(TICKS)
        reports = self.reports()
        if reports:
            screenshot(os.path.join(self.out, "unexpected-report.png"))
            raise CheckFailed("reports %r appeared" % [window_name(w) for w in reports])
        said = read_text(self.stderr_path).strip()
        if said:
            raise CheckFailed("the program said: %s" % said[-300:])

    def check_position_saved_in_user_config(self):
        # The staged bin/ is writable, as /usr/bin is for root: the file goes
        # to the user's configuration all the same.
        beside = self.staged(os.path.join(PREFIX, "bin", "lumbra.ini"))
        own = os.path.join(self.env["XDG_CONFIG_HOME"], "lumbra", "lumbra.ini")
        if os.path.exists(beside):
            raise CheckFailed("the position was saved beside the installed program: %s" % beside)
        if not os.path.exists(own):
            raise CheckFailed("nothing saved in %s" % own)
        keys = [k for k, _ in INI_KEY.findall(ini_section(read_text(own), "TPosSave"))]
        if keys != ["Top", "Left", "Width", "Height"]:
            raise CheckFailed("%s holds keys %r" % (own, keys))

    def check_started_elsewhere_shows_picture(self):
        # From a terminal in the home directory, which has no pictures: the
        # installed copies serve, and nothing is reported.
        self.stop()
        self.start_in(self.env["HOME"], "elsewhere.stderr.log")
        self.check_window_appears()
        self.check_tray_band_picture("elsewhere-tray.png")
        self.check_no_error_report()

    def check_broken_picture_here_reported(self):
        # Pictures of one's own in the current directory come first, even
        # broken ones: each tick reports the band's, one report at a time.
        self.stop()
        here = os.path.join(self.out, "broken-pictures")
        shutil.rmtree(here, ignore_errors=True)
        os.makedirs(here)
        for n in (1, 2, 3):
            with open(os.path.join(here, "%d.ico" % n), "w") as f:
                f.write("not an icon\n")
        self.start_in(here, "broken.stderr.log")
        self.check_window_appears()
        box = wait_for(self.reports, START_TIMEOUT)
        if not box:
            raise CheckFailed("no report appeared")
        time.sleep(TICKS)
        if len(self.reports()) != 1:
            raise CheckFailed("%d reports at once" % len(self.reports()))
        screenshot(os.path.join(self.out, "broken-report.png"))
        said = read_text(self.stderr_path)
        if BROKEN_PICTURE not in said:
            raise CheckFailed("the report is not about a broken picture: %r" % said.strip()[-300:])
    def check_no_session_bus_starts_none(self):
        # A terminal without a session bus (no address, no $XDG_RUNTIME_DIR/bus):
        # the program runs with tint2's XEmbed tray and leaves no process
        # behind, such as an autolaunched dbus-launch and its bus. Whatever it
        # started carries the marker in its environment.
        self.stop()
        marker = "%d-%d" % (os.getpid(), time.monotonic_ns())
        runtime = os.path.join(self.out, "runtime-no-bus")
        shutil.rmtree(runtime, ignore_errors=True)
        os.makedirs(runtime, mode=0o700)
        env = dict(self.env, XDG_RUNTIME_DIR=runtime, LUMBRA_E2E_RUN=marker)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.start_in(self.env["HOME"], "no-bus.stderr.log", env)
        self.check_window_appears()
        self.check_tray_docked()
        self.stop()
        if wait_for(lambda: not processes_marked(marker), STEP_TIMEOUT):
            return
        left = processes_marked(marker)
        if left:
            for pid, _ in left:
                try:
                    os.kill(pid, signal.SIGTERM)
                except OSError:
                    pass
            raise CheckFailed("left behind: %s" % "; ".join("%d %s" % p for p in left))


def processes_marked(marker):
    """(pid, command line) of this user's processes with LUMBRA_E2E_RUN=marker."""
    wanted = ("LUMBRA_E2E_RUN=%s" % marker).encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if wanted not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                found.append((int(entry), f.read().replace(b"\0", b" ").decode(errors="replace").strip()))
        except OSError:
            continue
    return found


INSTALLED_CHECKS = [
    ("installed-staged-as-packaged", "check_installed_as_packaged"),
    ("installed-launcher-starts", "check_launcher_starts"),
    ("installed-tray-shows-band-picture", "check_tray_band_picture"),
    ("installed-no-error-report", "check_no_error_report"),
    ("installed-close-exits-0", "check_close_exits_cleanly"),
    ("installed-position-in-user-config", "check_position_saved_in_user_config"),
    ("installed-started-elsewhere-shows-picture", "check_started_elsewhere_shows_picture"),
    ("installed-broken-picture-here-reported", "check_broken_picture_here_reported"),
    ("installed-no-session-bus-starts-none", "check_no_session_bus_starts_none"),
]

INSTALLED_NEEDED_BY = {
    "installed-staged-as-packaged": {name for name, _ in INSTALLED_CHECKS[1:]},
    "installed-launcher-starts": {"installed-tray-shows-band-picture", "installed-no-error-report",
                                  "installed-close-exits-0", "installed-position-in-user-config"},
    "installed-close-exits-0": {"installed-position-in-user-config"},
}
