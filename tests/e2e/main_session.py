"""The first run: what a person would see. The main window, its place and
size, the effect labels drawn, the tray icon docked in tint2's notification
area and painted, the tray menu, and a clean exit when the window is closed."""
import os

from e2e_checks import CheckFailed, STEP_TIMEOUT, run, wait_for
from e2e_session import Session
from x_queries import colours, screenshot, wininfo

# The part of the title band and of the text buttons the narrow window
# shows (width, height; client places are added where they are used), and
# the colours (RRGGBB) each must hold: the maroon title's red and white
# layers; white and black beside the buttons' blue, teal, maroon, purple
# and red.
TITLE_BAND = (144, 27)
BUTTON_AREA = (136, 43)
TITLE_COLOURS = {"800000", "FF0000", "FFFFFF"}
BUTTON_COLOURS = {"FFFFFF", "000000", "0000FF", "008080", "800000", "800080", "FF0000"}
# Background 1 of scripts/tint2rc, the panel behind the tray icons.
PANEL_BACKGROUND = "3C3C3C"


class MainSession(Session):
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

    def check_tray_gone(self):
        if self.proc.poll() is None:
            raise CheckFailed("the program is still running")
        left = wait_for(lambda: not self.own_tray_windows(), STEP_TIMEOUT)
        if not left:
            raise CheckFailed("tint2 still holds windows %s" % [
                hex(w) for w in self.own_tray_windows()])
        screenshot(os.path.join(self.out, "after-exit.png"))


MAIN_CHECKS = [
    ("program-starts", lambda s: (s.prepare(), s.start())),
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
MAIN_NEEDED_BY = {
    "program-starts": {name for name, _ in MAIN_CHECKS[1:]},
    "window-appears": {"client-area-146x252", "frame-at-0-0", "close-exits-0"},
    "tray-icon-docked": {"tray-icon-painted", "tray-right-click-menu",
                         "tray-icon-removed"},
}
