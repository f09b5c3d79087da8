#!/usr/bin/env python3
"""Draws the settings dialog's picture, the suite's logo and the tray icon choices of the
pointing-device page, our own drawings: StaticImg.png (a touchpad with its two buttons and a finger
on it) and QelLogo.bmp (a ring with a tail beside three bars) in this folder, and in res/ NoIcon.bmp,
StaticIcon.bmp, AnimatedIcon.bmp and AnimatedNubletIcon.bmp. Run it again after changing a drawing;
the files it writes are kept in the tree, so the build needs no image tools."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rounded_box(self, left, top, right, bottom, radius, fill, border):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                # Distance outside the rounded corner, 0 on the straight parts.
                cx = min(max(x, left + radius), right - radius)
                cy = min(max(y, top + radius), bottom - radius)
                d = math.hypot(x - cx, y - cy)
                if d <= radius - 1.5:
                    self.put(x, y, fill)
                elif d <= radius:
                    self.put(x, y, border)

    def disc(self, cx, cy, outer, inner, colour):
        for y in range(cy - outer, cy + outer + 1):
            for x in range(cx - outer, cx + outer + 1):
                d = math.hypot(x - cx, y - cy)
                if inner <= d <= outer:
                    self.put(x, y, colour)

    def bar(self, left, top, right, bottom, colour):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                self.put(x, y, colour)


def write_png(canvas, path):
    raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in canvas.pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                  chunk(b"IEND", b""))


def write_bmp(canvas, path):
    stride = (canvas.width * 3 + 3) & ~3
    rows = []
    for row in reversed(canvas.pixels):
        line = b"".join(bytes((b, g, r)) for (r, g, b) in row)
        rows.append(line + b"\x00" * (stride - len(line)))
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", 14 + len(info) + len(data), 0, 0, 14 + len(info)) + info + data)


def picture():
    canvas = Canvas(280, 114, (240, 241, 244))
    surface, edge = (206, 211, 222), (88, 94, 110)
    canvas.rounded_box(40, 6, 240, 80, 10, surface, edge)
    canvas.rounded_box(40, 86, 138, 108, 5, surface, edge)
    canvas.rounded_box(142, 86, 240, 108, 5, surface, edge)
    canvas.disc(172, 40, 9, 0, (38, 108, 196))
    return canvas


def logo():
    canvas = Canvas(180, 56, (255, 255, 255))
    blue = (28, 84, 160)
    canvas.disc(30, 27, 20, 13, blue)
    # The tail of the ring, down and to the right.
    for step in range(14):
        canvas.bar(38 + step, 38 + step, 42 + step, 40 + step, blue)
    for index, width in enumerate((110, 84, 96)):
        top = 12 + index * 13
        canvas.bar(62, top, 62 + width, top + 6, blue if index == 0 else (120, 150, 196))
    return canvas


TRAY_BACK = (236, 236, 236)
TRAY_SIZE = 32


def tray_no_icon():
    # An empty place on the task bar, struck through.
    canvas = Canvas(TRAY_SIZE, TRAY_SIZE, TRAY_BACK)
    canvas.bar(2, 20, 29, 29, (150, 156, 168))
    canvas.bar(4, 22, 13, 27, (196, 200, 208))
    red = (200, 40, 40)
    for step in range(24):
        canvas.bar(4 + step, 3 + step, 5 + step, 4 + step, red)
    return canvas


def tray_static_icon():
    # The logo's ring with its tail, small.
    canvas = Canvas(TRAY_SIZE, TRAY_SIZE, TRAY_BACK)
    blue = (28, 84, 160)
    canvas.disc(14, 14, 11, 7, blue)
    for step in range(9):
        canvas.bar(19 + step, 19 + step, 21 + step, 21 + step, blue)
    return canvas


def tray_animated_icon():
    # The touch meter: a pad with the finger's dot, sized by the pressure, and its rings.
    canvas = Canvas(TRAY_SIZE, TRAY_SIZE, TRAY_BACK)
    canvas.rounded_box(2, 2, 29, 29, 5, (206, 211, 222), (88, 94, 110))
    canvas.disc(16, 16, 10, 9, (120, 150, 196))
    canvas.disc(16, 16, 6, 0, (38, 108, 196))
    return canvas


def tray_nublet_icon():
    # The pointing stick between keys.
    canvas = Canvas(TRAY_SIZE, TRAY_SIZE, TRAY_BACK)
    for row in range(3):
        for column in range(3):
            left, top = 2 + column * 10, 2 + row * 10
            canvas.rounded_box(left, top, left + 8, top + 8, 2, (250, 250, 250), (110, 110, 110))
    canvas.disc(16, 16, 4, 0, (200, 40, 40))
    return canvas


if __name__ == "__main__":
    write_png(picture(), os.path.join(HERE, "StaticImg.png"))
    write_bmp(logo(), os.path.join(HERE, "QelLogo.bmp"))
    # The pointing-device page's tray icon choices (24-bit BMP, as the logo).
    for name, draw in (("NoIcon", tray_no_icon), ("StaticIcon", tray_static_icon),
                       ("AnimatedIcon", tray_animated_icon), ("AnimatedNubletIcon", tray_nublet_icon)):
        write_bmp(draw(), os.path.join(HERE, "res", name + ".bmp"))
