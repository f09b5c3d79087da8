#!/usr/bin/env python3
"""Draws the daemon's overlay-cursor pictures: 32 x 32 RGB PNG files, a blue sign with a black rim
on white. White is the overlay's see-through colour, so only the sign shows beside the pointer.
The Application Finder's picture is a cross-hair target in greys on white, drawn the same way. The
tray's icon (picture 103) is a touchpad: an orange pad with two buttons below it, on white.

    enh/resources/make_pictures.py [FOLDER]     writes the pictures into FOLDER (default: its own)

The files are kept in the tree; run this again only to change a drawing.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 32
WHITE = (255, 255, 255)
BLUE = (32, 96, 192)
BLACK = (0, 0, 0)


def write_png(path, pixels):
    rows = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                  chunk(b"IEND", b""))


def picture(inside):
    """Blue where inside(x, y) holds, black on the pixels next to it, white elsewhere."""
    shape = [[inside(x + 0.5, y + 0.5) for x in range(SIZE)] for y in range(SIZE)]
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if shape[y][x]:
                row.append(BLUE)
                continue
            near = any(0 <= x + dx < SIZE and 0 <= y + dy < SIZE and shape[y + dy][x + dx]
                       for dx in (-1, 0, 1) for dy in (-1, 0, 1))
            row.append(BLACK if near else WHITE)
        pixels.append(row)
    return pixels


def arrow_head(x, y, tip_x, tip_y, dx, dy, length=7, half_width=6):
    """The triangle of an arrow pointing along (dx, dy) with its tip at (tip_x, tip_y)."""
    along = (tip_x - x) * dx + (tip_y - y) * dy
    across = abs((x - tip_x) * -dy + (y - tip_y) * dx)
    return 0 <= along <= length and across <= half_width * along / length


def vertical(x, y):
    shaft = abs(x - 16) <= 2 and 8 <= y <= 24
    return shaft or arrow_head(x, y, 16, 2, 0, -1) or arrow_head(x, y, 16, 30, 0, 1)


def horizontal(x, y):
    return vertical(y, x)


def circular(x, y):
    r = math.hypot(x - 16, y - 16)
    angle = math.degrees(math.atan2(y - 16, x - 16)) % 360
    ring = 8 <= r <= 12 and not (270 <= angle <= 330)
    return ring or arrow_head(x, y, 25, 9, 0.71, 0.71, length=7, half_width=6)


def zoom(x, y):
    r = math.hypot(x - 13, y - 13)
    lens = 6 <= r <= 10
    plus = (abs(x - 13) <= 1 and abs(y - 13) <= 4) or (abs(y - 13) <= 1 and abs(x - 13) <= 4)
    # The handle runs from the lens down to the right.
    along = ((x - 13) + (y - 13)) / math.sqrt(2)
    across = abs((x - 13) - (y - 13)) / math.sqrt(2)
    handle = 10 <= along <= 20 and across <= 2.5
    return lens or plus or handle


def rotate(x, y):
    r = math.hypot(x - 16, y - 16)
    angle = math.degrees(math.atan2(y - 16, x - 16)) % 360
    arc = 9 <= r <= 12 and 30 <= angle <= 300
    return arc or arrow_head(x, y, 27, 10, 0.87, 0.5, length=7, half_width=6)


def free(x, y):
    cross = (abs(x - 16) <= 1.5 and 8 <= y <= 24) or (abs(y - 16) <= 1.5 and 8 <= x <= 24)
    heads = (arrow_head(x, y, 16, 2, 0, -1, 6, 4) or arrow_head(x, y, 16, 30, 0, 1, 6, 4) or
             arrow_head(x, y, 2, 16, -1, 0, 6, 4) or arrow_head(x, y, 30, 16, 1, 0, 6, 4))
    return cross or heads


DARK_GREY = (64, 64, 64)
LIGHT_GREY = (160, 160, 160)


def finder_target():
    """Two rings and a cross through the centre, dark grey with a light grey ring between, on white."""
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            dx, dy = x + 0.5 - 16, y + 0.5 - 16
            r = math.hypot(dx, dy)
            if (abs(dx) < 1 and r < 15) or (abs(dy) < 1 and r < 15) or 13 <= r < 15 or 5 <= r < 7:
                row.append(DARK_GREY)
            elif 9 <= r < 10:
                row.append(LIGHT_GREY)
            else:
                row.append(WHITE)
        pixels.append(row)
    return pixels


ORANGE = (240, 128, 16)


def tray_icon():
    """A touchpad seen from above: an orange pad with a black rim and two orange buttons under it."""
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            pad = 4 <= x <= 27 and 3 <= y <= 20
            button = 22 <= y <= 28 and (4 <= x <= 14 or 17 <= x <= 27)
            inner_pad = 5 <= x <= 26 and 4 <= y <= 19
            inner_button = 23 <= y <= 27 and (5 <= x <= 13 or 18 <= x <= 26)
            if inner_pad or inner_button:
                row.append(ORANGE)
            elif pad or button:
                row.append(BLACK)
            else:
                row.append(WHITE)
        pixels.append(row)
    return pixels


PICTURES = {
    "CursorScrollVert.png": vertical,
    "CursorScrollHorz.png": horizontal,
    "CursorCircular.png": circular,
    "CursorZoom.png": zoom,
    "CursorRotate.png": rotate,
    "CursorFreeScroll.png": free,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, inside in PICTURES.items():
        write_png(os.path.join(folder, name), picture(inside))
    write_png(os.path.join(folder, "FinderTarget.png"), finder_target())
    write_png(os.path.join(folder, "TrayIcon.png"), tray_icon())


if __name__ == "__main__":
    main()
