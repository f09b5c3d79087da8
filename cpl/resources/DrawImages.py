#!/usr/bin/env python3
"""Draws the settings dialog's picture and the suite's logo, our own drawings, into this folder:
StaticImg.png (a touchpad with its two buttons and a finger on it) and QelLogo.bmp (a ring with a
tail beside three bars). Run it again after changing a drawing; the files it writes are kept in the
tree, so the build needs no image tools."""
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


if __name__ == "__main__":
    write_png(picture(), os.path.join(HERE, "StaticImg.png"))
    write_bmp(logo(), os.path.join(HERE, "QelLogo.bmp"))
