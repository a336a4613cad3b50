#!/usr/bin/env python3
"""Draws the program's icons and its cursor and writes them as Windows icon
(.ico) and cursor (.cur) files: 4-bit pictures in the 16-colour Windows
palette (1-bit for the cursor), each followed by its AND mask.

Run from anywhere; the files are written beside this script:
  lumbra.ico  window icon, a monitor showing four bar gauges (32x32, 16x16)
  tray.ico    the tray icon's own picture, a three-bar meter (16x16, 32x32)
  1.ico 2.ico 3.ico
              the tray pictures for a heavily (red), moderately (yellow) and
              lightly (green) used system heap (16x16, 32x32)
  SIZER.cur   a four-headed move arrow, hot spot at the top-left pixel
  8888.cur    the link hand: a pointing hand, index finger up, black outline
              filled with white, hot spot at the top-left pixel
"""

import os
import struct

# The Windows 16-colour palette, in its usual order.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)


class Canvas:
    """A picture of palette indices; None is transparent."""

    def __init__(self, size):
        self.size = size
        self.px = [[None] * size for _ in range(size)]

    def fill(self, x0, y0, x1, y1, colour):
        """Fills the rectangle with both corners included."""
        for y in range(max(0, y0), min(self.size, y1 + 1)):
            for x in range(max(0, x0), min(self.size, x1 + 1)):
                self.px[y][x] = colour

    def frame(self, x0, y0, x1, y1, colour):
        self.fill(x0, y0, x1, y0, colour)
        self.fill(x0, y1, x1, y1, colour)
        self.fill(x0, y0, x0, y1, colour)
        self.fill(x1, y0, x1, y1, colour)

    def bevel(self, x0, y0, x1, y1, light, dark):
        """A raised 3-D edge: light top and left, dark bottom and right."""
        self.fill(x0, y0, x1, y0, light)
        self.fill(x0, y0, x0, y1, light)
        self.fill(x0, y1, x1, y1, dark)
        self.fill(x1, y0, x1, y1, dark)


def dib_4bit(canvas):
    """BITMAPINFOHEADER, palette, 4-bit colour rows and the AND mask."""
    n = canvas.size
    xor_stride = ((n * 4 + 31) // 32) * 4
    and_stride = ((n + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 4, 0, (xor_stride + and_stride) * n, 0, 0, 0, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    xor_rows, and_rows = [], []
    for y in reversed(range(n)):  # bottom-up
        row = bytearray(xor_stride)
        mask = bytearray(and_stride)
        for x in range(n):
            c = canvas.px[y][x]
            if c is None:
                mask[x // 8] |= 0x80 >> (x % 8)
                c = BLACK
            row[x // 2] |= c << (0 if x % 2 else 4)
        xor_rows.append(bytes(row))
        and_rows.append(bytes(mask))
    return header + palette + b''.join(xor_rows) + b''.join(and_rows)


def dib_1bit_cursor(pixels, n):
    """A monochrome cursor picture: 'B' black, 'W' white, anything else
    transparent (AND 1, XOR 0)."""
    stride = ((n + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 1, 0, 2 * stride * n, 0, 0, 0, 0)
    palette = struct.pack('<BBBB', 0, 0, 0, 0) + struct.pack('<BBBB', 255, 255, 255, 0)
    xor_rows, and_rows = [], []
    for y in reversed(range(n)):
        row = bytearray(stride)
        mask = bytearray(stride)
        for x in range(n):
            c = pixels[y][x]
            bit = 0x80 >> (x % 8)
            if c == 'W':
                row[x // 8] |= bit
            elif c != 'B':
                mask[x // 8] |= bit
        xor_rows.append(bytes(row))
        and_rows.append(bytes(mask))
    return header + palette + b''.join(xor_rows) + b''.join(and_rows)


def write_directory(path, file_type, entries):
    """entries: (size, colour count, planes-or-hot-x, bits-or-hot-y, image bytes)."""
    out = struct.pack('<HHH', 0, file_type, len(entries))
    offset = 6 + 16 * len(entries)
    images = b''
    for size, colours, a, b, data in entries:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, colours, 0, a, b, len(data), offset)
        offset += len(data)
        images += data
    with open(path, 'wb') as f:
        f.write(out + images)


def write_ico(path, canvases):
    write_directory(path, 1, [(c.size, 16, 1, 4, dib_4bit(c)) for c in canvases])


# ------------------------------------------------------------------ pictures

def monitor(n):
    """The window icon: a monitor showing the four gauges."""
    c = Canvas(n)
    if n >= 32:
        c.fill(2, 3, 29, 23, SILVER)
        c.bevel(2, 3, 29, 23, WHITE, GRAY)
        c.frame(1, 2, 30, 24, BLACK)
        c.fill(5, 6, 26, 20, BLACK)
        c.frame(4, 5, 27, 21, GRAY)
        for row, (length, colour) in enumerate([(14, LIME), (10, YELLOW), (18, RED), (12, BLUE)]):
            y = 8 + row * 3
            c.fill(7, y, 7 + length - 1, y + 1, colour)
        c.fill(13, 25, 18, 26, GRAY)
        c.fill(8, 27, 23, 29, SILVER)
        c.frame(7, 26, 24, 30, BLACK)
        c.fill(13, 25, 18, 26, GRAY)
    else:
        c.fill(1, 1, 14, 11, SILVER)
        c.frame(0, 0, 15, 12, BLACK)
        c.fill(2, 2, 13, 10, BLACK)
        for row, (length, colour) in enumerate([(7, LIME), (5, YELLOW), (9, RED), (6, BLUE)]):
            c.fill(3, 3 + row * 2, 3 + length - 1, 3 + row * 2, colour)
        c.fill(6, 13, 9, 13, GRAY)
        c.fill(3, 14, 12, 15, SILVER)
        c.frame(3, 14, 12, 15, BLACK)
    return c


def meter(n):
    """The tray icon's own picture: three bars rising, green to red."""
    c = Canvas(n)
    s = n // 16
    c.fill(0, 0, n - 1, n - 1, BLACK)
    c.frame(0, 0, n - 1, n - 1, GRAY)
    bars = [(LIME, 5), (YELLOW, 9), (RED, 13)]
    for i, (colour, height) in enumerate(bars):
        x0 = (2 + i * 4) * s
        c.fill(x0, (14 - height) * s + s, x0 + 3 * s - 1, 14 * s - 1 + s, colour)
    return c


def load(n, level, colour):
    """A heap gauge: a black well filled to `level` (0..1) in `colour`."""
    c = Canvas(n)
    s = n // 16
    x0, x1 = s, n - 1 - s
    c.fill(x0, 0, x1, n - 1, SILVER)
    c.frame(x0, 0, x1, n - 1, BLACK)
    c.bevel(x0 + 1, 1, x1 - 1, n - 2, WHITE, GRAY)
    wl, wr, wt, wb = x0 + 3 * s, x1 - 3 * s, 2 * s, n - 1 - 2 * s
    c.fill(wl, wt, wr, wb, BLACK)
    inner_top, inner_bottom = wt + s, wb - s
    filled = max(1, round((inner_bottom - inner_top + 1) * level))
    c.fill(wl + s, inner_bottom - filled + 1, wr - s, inner_bottom, colour)
    # Scale marks beside the well.
    for i in range(1, 4):
        y = wt + ((wb - wt + 1) * i) // 4
        c.fill(x0 + s, y, wl - 1 - s, y + s - 1, GRAY)
    return c


def sizer():
    """A four-headed move arrow, black with a white edge, tips at 1 so the
    edge reaches row and column 0; the hot spot is pixel (0, 0)."""
    n = 32
    cx = cy = 10
    arm = 9
    fill = set()
    for d in range(-arm, arm + 1):
        fill.add((cx + d, cy))
        fill.add((cx, cy + d))
    for d in range(4):
        for w in range(-d, d + 1):
            fill.add((cx + w, cy - arm + d))  # up
            fill.add((cx + w, cy + arm - d))  # down
            fill.add((cx - arm + d, cy + w))  # left
            fill.add((cx + arm - d, cy + w))  # right
    pixels = [[None] * n for _ in range(n)]
    for (x, y) in fill:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                if 0 <= x + dx < n and 0 <= y + dy < n:
                    pixels[y + dy][x + dx] = 'W'
    for (x, y) in fill:
        pixels[y][x] = 'B'
    return pixels, n


def link_hand():
    """A pointing hand, index finger upward, the fingertip in the top-left
    corner so the hot spot (0, 0) is where it points. The hand is a union of
    rounded boxes: its edge is black, its inside white, and black lines part
    the folded fingers."""
    n = 32
    # (left, top, right, bottom), both corners included.
    parts = [
        (0, 0, 5, 15),     # index finger
        (5, 6, 10, 15),    # middle finger, folded
        (10, 7, 15, 15),   # ring finger
        (15, 9, 19, 15),   # little finger
        (0, 14, 19, 23),   # palm
        (2, 24, 17, 27),   # wrist
    ]
    inside = set()
    for (x0, y0, x1, y1) in parts:
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if (x, y) in ((x0, y0), (x1, y0)) and y0 < 14:
                    continue  # rounded fingertips
                inside.add((x, y))
    pixels = [[None] * n for _ in range(n)]
    for (x, y) in inside:
        edge = any((x + dx, y + dy) not in inside for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        pixels[y][x] = 'B' if edge else 'W'
    # Where one folded finger meets the next.
    for x, top in ((5, 6), (10, 7), (15, 9)):
        for y in range(top, 13):
            pixels[y][x] = 'B'
    return pixels, n


def main():
    here = os.path.dirname(os.path.abspath(__file__))

    def out(name):
        return os.path.join(here, name)

    write_ico(out('lumbra.ico'), [monitor(32), monitor(16)])
    write_ico(out('tray.ico'), [meter(16), meter(32)])
    write_ico(out('1.ico'), [load(16, 0.85, RED), load(32, 0.85, RED)])
    write_ico(out('2.ico'), [load(16, 0.5, YELLOW), load(32, 0.5, YELLOW)])
    write_ico(out('3.ico'), [load(16, 0.2, LIME), load(32, 0.2, LIME)])
    pixels, n = sizer()
    write_directory(out('SIZER.cur'), 2, [(n, 2, 0, 0, dib_1bit_cursor(pixels, n))])
    pixels, n = link_hand()
    write_directory(out('8888.cur'), 2, [(n, 2, 0, 0, dib_1bit_cursor(pixels, n))])


if __name__ == '__main__':
    main()
