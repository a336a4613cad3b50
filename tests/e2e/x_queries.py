"""X queries through the standard tools (xprop, xwininfo, xdotool), and
screenshots read with ImageMagick."""
import re

from e2e_checks import run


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

def pixel_row(path, x, y, width):
    out = run("convert", path, "-crop", "%dx1+%d+%d" % (width, x, y),
              "+repage", "txt:-")
    return [m.upper() for m in re.findall(r"#([0-9A-Fa-f]{6})", out)]


def pixels(path, w, h, x, y):
    """A rectangle of a screenshot as rows of colours (RRGGBB)."""
    out = run("convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "txt:-")
    rows = [[None] * w for _ in range(h)]
    for m in re.finditer(r"^(\d+),(\d+):.*?#([0-9A-Fa-f]{6})", out, re.M):
        rows[int(m.group(2))][int(m.group(1))] = m.group(3).upper()
    return rows
