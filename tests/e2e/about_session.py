"""The splash at start, the about window shown by its button, and its link."""
import argparse
import os
import re
import time

from e2e_checks import CheckFailed, START_TIMEOUT, STEP_TIMEOUT, read_text, run, wait_for
from e2e_session import Session
from x_queries import client_list, prop, prop_ints, screenshot, window_name, window_pid, wininfo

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
        # The main window's dependent: window lists leave it out, so its
        # internal window text is never shown.
        owner = prop_ints(self.about, "WM_TRANSIENT_FOR")
        if owner != [self.window]:
            raise CheckFailed("the about window is transient for %r, not the main window 0x%x" % (
                owner, self.window))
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
