#!/usr/bin/env python3
"""Small X11 queries the command-line tools don't offer, through libX11.

  xutil.py tray-owner        window id owning _NET_SYSTEM_TRAY_S<screen>
  xutil.py close WINDOW      ask the window manager to close WINDOW
                             (_NET_CLOSE_WINDOW, as a pager or taskbar does)
  xutil.py wait-window TITLE [--pid PID] [--timeout SECONDS] [--ready FILE]
                             wait until a managed window titled exactly TITLE
                             (of process PID) is mapped; print its id and the
                             wall-clock time it was seen, in ns since the epoch;
                             FILE is created once the first look found none
"""
import ctypes
import ctypes.util
import os
import sys
import time

_xlib = None
_x_error = [False]


@ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
def _ignore_errors(_dpy, _event):
    _x_error[0] = True
    return 0


def xlib():
    global _xlib
    if _xlib is None:
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        lib = ctypes.CDLL(name)
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XDefaultScreen.argtypes = [ctypes.c_void_p]
        lib.XRootWindow.restype = ctypes.c_ulong
        lib.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XGetSelectionOwner.restype = ctypes.c_ulong
        lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                   ctypes.c_long, ctypes.c_void_p]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
            ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_void_p)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                             ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XSetErrorHandler.restype = ctypes.c_void_p
        lib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        # Windows may vanish between listing and asking; the default handler
        # would end the process on the BadWindow that follows.
        lib.XSetErrorHandler(ctypes.cast(_ignore_errors, ctypes.c_void_p))
        _xlib = lib
    return _xlib


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    # XEvent is a union padded to 24 longs.
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int),
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
        ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


IS_VIEWABLE = 2
ANY_PROPERTY_TYPE = 0
CLIENT_MESSAGE = 33
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class Display:
    def __init__(self):
        self.lib = xlib()
        self.dpy = self.lib.XOpenDisplay(None)
        if not self.dpy:
            raise RuntimeError("cannot open display")
        self.screen = self.lib.XDefaultScreen(self.dpy)
        self.root = self.lib.XRootWindow(self.dpy, self.screen)

    def close(self):
        self.lib.XCloseDisplay(self.dpy)

    def atom(self, name):
        return self.lib.XInternAtom(self.dpy, name.encode(), 0)

    def tray_owner(self):
        sel = self.atom("_NET_SYSTEM_TRAY_S%d" % self.screen)
        return self.lib.XGetSelectionOwner(self.dpy, sel)

    def property(self, window, name):
        """(format, bytes or list of ints) of a property, or None."""
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        nitems = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        _x_error[0] = False
        status = self.lib.XGetWindowProperty(
            self.dpy, window, self.atom(name), 0, 1 << 16, 0, ANY_PROPERTY_TYPE,
            ctypes.byref(actual_type), ctypes.byref(actual_format),
            ctypes.byref(nitems), ctypes.byref(after), ctypes.byref(data))
        if status != 0 or _x_error[0] or not data.value:
            return None
        try:
            n = nitems.value
            if actual_format.value == 32:   # delivered as C longs
                return list((ctypes.c_long * n).from_address(data.value))
            if actual_format.value == 8:
                return ctypes.string_at(data.value, n)
            if actual_format.value == 16:
                return list((ctypes.c_short * n).from_address(data.value))
            return None
        finally:
            self.lib.XFree(data)

    def title(self, window):
        for name in ("_NET_WM_NAME", "WM_NAME"):
            raw = self.property(window, name)
            if isinstance(raw, bytes):
                return raw.decode("utf-8", "replace")
        return None

    def viewable(self, window):
        attrs = XWindowAttributes()
        _x_error[0] = False
        ok = self.lib.XGetWindowAttributes(self.dpy, window, ctypes.byref(attrs))
        return bool(ok) and not _x_error[0] and attrs.map_state == IS_VIEWABLE

    def find_window(self, title, pid=None):
        for w in self.property(self.root, "_NET_CLIENT_LIST") or []:
            w &= 0xFFFFFFFF
            if self.title(w) != title:
                continue
            if pid is not None:
                pids = self.property(w, "_NET_WM_PID")
                if not pids or pids[0] != pid:
                    continue
            if self.viewable(w):
                return w
        return None

    def close_window(self, window):
        ev = XEvent()
        ev.xclient.type = CLIENT_MESSAGE
        ev.xclient.send_event = 1
        ev.xclient.window = window
        ev.xclient.message_type = self.atom("_NET_CLOSE_WINDOW")
        ev.xclient.format = 32
        ev.xclient.data[0] = 0   # timestamp: current time
        ev.xclient.data[1] = 2   # source: pager (a direct user request)
        self.lib.XSendEvent(self.dpy, self.root, 0,
                            SUBSTRUCTURE_REDIRECT_MASK | SUBSTRUCTURE_NOTIFY_MASK,
                            ctypes.byref(ev))
        self.lib.XFlush(self.dpy)


def wait_window(d, args):
    title, pid, timeout, ready = args[0], None, 30.0, None
    rest = args[1:]
    while rest:
        if rest[0] == "--pid" and len(rest) > 1:
            pid = int(rest[1])
        elif rest[0] == "--timeout" and len(rest) > 1:
            timeout = float(rest[1])
        elif rest[0] == "--ready" and len(rest) > 1:
            ready = rest[1]
        else:
            raise SystemExit("wait-window: unknown argument %r" % rest[0])
        rest = rest[2:]
    deadline = time.monotonic() + timeout
    while True:
        w = d.find_window(title, pid)
        if w:
            print("0x%x %d" % (w, time.time_ns()), flush=True)
            return 0
        if ready:
            open(ready, "w").close()
            ready = None
        if pid is not None and not os.path.exists("/proc/%d" % pid):
            print("wait-window: process %d ended" % pid, file=sys.stderr)
            return 1
        if time.monotonic() >= deadline:
            print("wait-window: no window %r within %gs" % (title, timeout),
                  file=sys.stderr)
            return 1
        time.sleep(0.002)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    d = Display()
    try:
        if argv[1] == "tray-owner":
            owner = d.tray_owner()
            if not owner:
                return 1
            print("0x%x" % owner)
            return 0
        if argv[1] == "wait-window" and len(argv) >= 3:
            return wait_window(d, argv[2:])
        if argv[1] == "close" and len(argv) == 3:
            d.close_window(int(argv[2], 0))
            return 0
    finally:
        d.close()
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
