"""End-to-end checks of a network link standing in for the dial-up link.

The program runs in a network namespace made here, whose one interface is
one end of a veth pair; the other end lives in a second namespace, from
which echo requests are sent across. Nothing of the machine's own network
is touched. The link is chosen in the real "&Link" menu; the traffic graph,
the TX, RX and CD lamps are read off the screen, and the alarm off the
sound the program plays, captured by an ALSA file device set up for it.
The program is started without the right to reach the I/O ports, so that
the alarm goes through ALSA and never to the machine's speaker.
Skipped where namespaces cannot be made (not root, no iproute2).
"""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import time

from e2e_checks import CheckFailed, CheckSkipped, STEP_TIMEOUT, read_text, run, wait_for
from e2e_session import Session
from x_queries import screenshot, wininfo

# The interface the program sees and its peer, with their addresses.
LINK = "lmbA"
PEER = "lmbB"
LINK_ADDRESS = "10.213.0.1"
PEER_ADDRESS = "10.213.0.2"
PREFIX = "24"
# Where a right click opens the window's menu, from the client's right edge
# (the lamps' panel), and the keys that choose the interface: "&Link", then
# past "Dial-up (pppd)" and "Automatic" (the separator is skipped).
MENU_POINT_FROM_RIGHT = (76, 195)
CHOOSE_LINK_KEYS = ["l", "Down", "Down", "Return"]
CHOOSE_AUTO_KEYS = ["l", "Down", "Return"]
# Client places from the form's layout: inside each lamp, left of its
# caption; the graph inside the meter's three-pixel frame.
TX_LAMP = (16, 191)
RX_LAMP = (56, 191)
CD_LAMP = (96, 191)
GRAPH = (49, 153, 85, 20)
LIME, RED, YELLOW = 0x00FF00, 0xFF0000, 0xFFFF00
# Echo requests: big enough that each tick's counts grow by more than the
# lamps' 200 bytes and fill a few rows of the graph, whose scale on a fast
# link is 10,000 bytes a tick, and small enough that a tick's sent bytes stay
# below the 10,000 its samples hold.
ECHO_PAYLOAD = 600
ECHOES_PER_SECOND = 10
TRAFFIC_SECONDS = 15
# Columns of traffic the graph must have gained.
MOVED_COLUMNS = 4

# Sends echo requests to the address in argv[1] for argv[2] seconds; the
# replies come back by themselves.
PINGER = r"""
import socket, struct, sys, time
def checksum(b):
    if len(b) % 2: b += b"\0"
    s = sum(struct.unpack("!%dH" % (len(b) // 2), b))
    s = (s >> 16) + (s & 0xFFFF); s += s >> 16
    return ~s & 0xFFFF
sock = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
payload = b"L" * int(sys.argv[3])
end = time.time() + float(sys.argv[2]); seq = 0
while time.time() < end:
    seq = (seq + 1) & 0xFFFF
    head = struct.pack("!BBHHH", 8, 0, 0, 0x4C4D, seq)
    packet = struct.pack("!BBHHH", 8, 0, checksum(head + payload), 0x4C4D, seq) + payload
    sock.sendto(packet, (sys.argv[1], 0))
    time.sleep(1.0 / float(sys.argv[4]))
"""

ASOUNDRC = """pcm.!default {
    type file
    slave.pcm "null"
    file "%s"
    format "raw"
}
"""


class Pixels:
    """Single pixels of the screen through libX11: fast enough to catch a
    lamp that burns for a tenth of a second."""

    def __init__(self):
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultScreen.argtypes = [ctypes.c_void_p]
        lib.XRootWindow.restype = ctypes.c_ulong
        lib.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XGetImage.restype = ctypes.c_void_p
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XGetPixel.restype = ctypes.c_ulong
        lib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.c_void_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib = lib
        self.dpy = lib.XOpenDisplay(None)
        if not self.dpy:
            raise CheckFailed("cannot open the display")
        self.root = lib.XRootWindow(self.dpy, lib.XDefaultScreen(self.dpy))

    def area(self, x, y, w, h):
        """The set of colours (0xRRGGBB) in a rectangle."""
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.lib.XGetImage(self.dpy, self.root, x, y, w, h, all_planes, z_pixmap)
        if not image:
            return set()
        try:
            return {self.lib.XGetPixel(image, i, j) & 0xFFFFFF for j in range(h) for i in range(w)}
        finally:
            self.lib.XDestroyImage(image)

    def at(self, x, y):
        return next(iter(self.area(x, y, 1, 1)), None)

    def close(self):
        self.lib.XCloseDisplay(self.dpy)


class LinkSession(Session):
    def __init__(self, args):
        args = argparse.Namespace(**vars(args))
        args.out = os.path.join(args.out, "link")
        super().__init__(args)
        tag = "%d" % os.getpid()
        self.ns = "lumbra-e2e-%s-a" % tag
        self.peer_ns = "lumbra-e2e-%s-b" % tag
        self.made = []
        self.pinger = None
        self.pixels = None

    # --- the stage --------------------------------------------------------

    def make_namespaces(self):
        if os.geteuid() != 0 or not shutil.which("ip") or not shutil.which("setpriv"):
            raise CheckSkipped("needs root, iproute2 and setpriv for network namespaces")
        for ns in (self.ns, self.peer_ns):
            if subprocess.run(["ip", "netns", "add", ns], stderr=subprocess.DEVNULL).returncode != 0:
                raise CheckSkipped("cannot make a network namespace here")
            self.made.append(ns)
        steps = [
            ["ip", "-n", self.ns, "link", "add", LINK, "type", "veth", "peer", "name", PEER, "netns", self.peer_ns],
            ["ip", "-n", self.ns, "addr", "add", LINK_ADDRESS + "/" + PREFIX, "dev", LINK],
            ["ip", "-n", self.peer_ns, "addr", "add", PEER_ADDRESS + "/" + PREFIX, "dev", PEER],
            ["ip", "-n", self.ns, "link", "set", "lo", "up"],
            ["ip", "-n", self.ns, "link", "set", LINK, "up"],
            ["ip", "-n", self.peer_ns, "link", "set", PEER, "up"],
        ]
        for step in steps:
            done = subprocess.run(step, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if done.returncode != 0:
                raise CheckSkipped("%s: %s" % (" ".join(step), done.stdout.strip()))

    def prepare(self):
        super().prepare()
        self.make_namespaces()
        self.sound = os.path.join(self.out, "alarm.raw")
        if os.path.exists(self.sound):
            os.remove(self.sound)
        with open(os.path.join(self.env["HOME"], ".asoundrc"), "w") as f:
            f.write(ASOUNDRC % self.sound)

    def command(self):
        # Both exec in place: the process is the program itself.
        return ["ip", "netns", "exec", self.ns, "setpriv", "--bounding-set", "-sys_rawio", self.binary]

    def staged(self):
        """Later checks are skipped with the first when there is no stage."""
        if not self.window:
            raise CheckSkipped("no namespace to run in")

    # --- what is seen -----------------------------------------------------

    def client(self, point):
        info = wininfo(self.window)
        return info["abs_x"] + point[0], info["abs_y"] + point[1]

    def lamp(self, point):
        return self.pixels.at(*self.client(point))

    def graph(self):
        x, y = self.client(GRAPH[:2])
        return self.pixels.area(x, y, GRAPH[2], GRAPH[3])

    def graph_columns(self):
        """How many of the graph's columns show any traffic."""
        x, y = self.client(GRAPH[:2])
        return sum(1 for i in range(GRAPH[2]) if self.pixels.area(x + i, y, 1, GRAPH[3]) - {0x000000})

    def registry(self):
        path = os.path.join(self.env["XDG_CONFIG_HOME"], "lumbra", "registry.reg")
        return read_text(path) if os.path.exists(path) else ""

    def sound_heard(self):
        if not os.path.exists(self.sound):
            return False
        with open(self.sound, "rb") as f:
            return any(b not in (0, 0xFF) for b in f.read())

    # --- the checks -------------------------------------------------------

    def check_start_in_namespace(self):
        self.prepare()
        self.start()
        self.check_window_appears()
        self.pixels = Pixels()
        if self.registry() and '"link"' in self.registry():
            raise CheckFailed("a link was written without a choice: %r" % self.registry())

    def choose(self, keys, shot=None):
        """A right click on the window, "&Link", then the keys of the item."""
        info = wininfo(self.window)
        point = (info["abs_x"] + info["width"] - MENU_POINT_FROM_RIGHT[0], info["abs_y"] + MENU_POINT_FROM_RIGHT[1])
        run("xdotool", "mousemove", "--sync", *map(str, point), "click", "3", check=True)
        if not wait_for(self.popup_menus, STEP_TIMEOUT):
            raise CheckFailed("a right click on the window opened no menu")
        time.sleep(0.2)
        run("xdotool", "key", keys[0], check=True)
        time.sleep(0.3)
        if shot:
            screenshot(os.path.join(self.out, shot))
        for key in keys[1:]:
            run("xdotool", "key", key, check=True)
            time.sleep(0.1)
        if not wait_for(lambda: not self.popup_menus(), STEP_TIMEOUT):
            raise CheckFailed("the menu stayed open")

    def start_traffic(self, seconds):
        self.pinger = subprocess.Popen(
            ["ip", "netns", "exec", self.peer_ns, sys.executable, "-c", PINGER, LINK_ADDRESS,
             str(seconds), str(ECHO_PAYLOAD), str(ECHOES_PER_SECOND)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def check_choose_link_from_menu(self):
        self.staged()
        self.choose(CHOOSE_LINK_KEYS, "link-menu.png")
        if not wait_for(lambda: '"link"="%s"' % LINK in self.registry(), STEP_TIMEOUT):
            raise CheckFailed("the choice was not written: %r" % self.registry())

    def check_traffic_moves_graph_and_lamps(self):
        self.staged()
        # The link's own chatter (IPv6 neighbour discovery) and the totals
        # of the tick that found it may show already: a column or two.
        before = self.graph_columns()
        self.start_traffic(TRAFFIC_SECONDS)
        seen = set()
        end = time.time() + TRAFFIC_SECONDS - 2
        while time.time() < end and seen != {"tx", "rx", "cd", "graph"}:
            if self.lamp(TX_LAMP) == LIME:
                seen.add("tx")
            if self.lamp(RX_LAMP) == RED:
                seen.add("rx")
            if self.lamp(CD_LAMP) == YELLOW:
                seen.add("cd")
            if "graph" not in seen and {RED, LIME} <= self.graph() and \
                    self.graph_columns() >= before + MOVED_COLUMNS:
                seen.add("graph")
                screenshot(os.path.join(self.out, "traffic.png"))
            time.sleep(0.01)
        missing = {"tx", "rx", "cd", "graph"} - seen
        if missing:
            screenshot(os.path.join(self.out, "no-traffic.png"))
            raise CheckFailed("not seen with traffic across %s: %s" % (LINK, ", ".join(sorted(missing))))

    def check_link_down_not_connected_and_alarm(self):
        self.staged()
        if self.sound_heard():
            raise CheckFailed("the alarm sounded while connected")
        run("ip", "-n", self.ns, "link", "set", LINK, "down", check=True)
        if not wait_for(lambda: self.lamp(CD_LAMP) == RED, STEP_TIMEOUT):
            raise CheckFailed("the CD lamp is %r after the link went down" % self.lamp(CD_LAMP))
        screenshot(os.path.join(self.out, "link-down.png"))
        if not wait_for(self.sound_heard, STEP_TIMEOUT):
            raise CheckFailed("no alarm was played (%s)" % self.sound)

    def check_automatic_follows_a_new_default_route(self):
        """The namespace has no default route: "Automatic" watches nothing,
        traffic or not, until one is added; the kernel's notice of it, not
        a poll, makes the next scan find the interface."""
        self.staged()
        run("ip", "-n", self.ns, "link", "set", LINK, "up", check=True)
        self.choose(CHOOSE_AUTO_KEYS)
        if not wait_for(lambda: '"link"="auto"' in self.registry(), STEP_TIMEOUT):
            raise CheckFailed("the choice was not written: %r" % self.registry())
        if self.pinger:
            self.pinger.kill()
            self.pinger.wait()
        self.start_traffic(TRAFFIC_SECONDS)
        # The link watched before is lost at the next scan.
        if not wait_for(lambda: self.lamp(CD_LAMP) == RED, STEP_TIMEOUT):
            raise CheckFailed("the interface chosen before is still watched")
        quiet_until = time.time() + 3
        while time.time() < quiet_until:
            if self.lamp(CD_LAMP) != RED or self.lamp(RX_LAMP) == RED:
                raise CheckFailed("a link was watched without a default route")
            time.sleep(0.02)
        run("ip", "-n", self.ns, "route", "add", "default", "dev", LINK, check=True)
        if not wait_for(lambda: self.lamp(CD_LAMP) == YELLOW, STEP_TIMEOUT):
            raise CheckFailed("the default route's interface was not followed (CD %r)" % self.lamp(CD_LAMP))

    def stop(self):
        for p in (self.pinger,):
            if p and p.poll() is None:
                p.kill()
                p.wait()
        super().stop()
        if self.pixels:
            self.pixels.close()
        for ns in self.made:
            subprocess.run(["ip", "netns", "del", ns], stderr=subprocess.DEVNULL)


LINK_CHECKS = [
    ("link-start-in-namespace", "check_start_in_namespace"),
    ("link-choose-interface-from-menu", "check_choose_link_from_menu"),
    ("link-traffic-moves-graph-and-lamps", "check_traffic_moves_graph_and_lamps"),
    ("link-down-not-connected-and-alarm", "check_link_down_not_connected_and_alarm"),
    ("link-automatic-follows-a-new-default-route", "check_automatic_follows_a_new_default_route"),
]

LINK_NEEDED_BY = {
    "link-start-in-namespace": {name for name, _ in LINK_CHECKS[1:]},
    "link-choose-interface-from-menu": {name for name, _ in LINK_CHECKS[2:]},
    "link-traffic-moves-graph-and-lamps": {LINK_CHECKS[3][0]},
}
