#!/usr/bin/env python3
"""Draws the panel's small pictures of its navigation tree into res/: the check-box pictures (each
19 by 19 pixels, the box in the 16 by 16 part from (3, 3) that the tree cuts out; the right-to-left
set mirrored), the empty tree image and the tree's help and settings buttons. Run it again after a
change; the PNG files are kept in the tree."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CLEAR = (0, 0, 0, 0)


def write_png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def canvas(width, height):
    return [[CLEAR] * width for _ in range(height)]


def check_box(checked, disabled, hot, mirrored):
    pixels = canvas(19, 19)
    border = (160, 160, 160, 255) if disabled else ((40, 110, 200, 255) if hot else (70, 70, 70, 255))
    fill = (225, 225, 225, 255) if disabled else (255, 255, 255, 255)
    mark = (150, 150, 150, 255) if disabled else (20, 20, 20, 255)
    # The box: 13 by 13 pixels with its top-left corner at (4, 4) of the picture.
    for y in range(4, 17):
        for x in range(4, 17):
            edge = x in (4, 16) or y in (4, 16)
            pixels[y][x] = border if edge else fill
    if checked:
        # A tick from the lower left up to the right, two pixels thick.
        points = [(7, 10), (8, 11), (9, 12), (10, 11), (11, 10), (12, 9), (13, 8), (14, 7)]
        for x, y in points:
            for dy in (0, 1):
                pixels[y + dy][x] = mark
    if mirrored:
        # Mirrored within the part the tree cuts out (columns 3 to 18).
        for row in pixels:
            row[3:] = row[3:][::-1]
    return pixels


def help_picture(hot):
    pixels = canvas(16, 16)
    ring = (30, 100, 200, 255) if hot else (60, 120, 180, 255)
    inner = (230, 240, 255, 255) if hot else (255, 255, 255, 255)
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - 7.5, y - 7.5)
            if d <= 7.5:
                pixels[y][x] = ring if d > 6.2 else inner
    # A question mark.
    glyph = ["0111100", "1100110", "0000110", "0001100", "0011000", "0011000", "0000000", "0011000"]
    for gy, line in enumerate(glyph):
        for gx, bit in enumerate(line):
            if bit == "1":
                pixels[4 + gy][5 + gx] = ring
    return pixels


def settings_picture(hot):
    pixels = canvas(16, 16)
    metal = (40, 100, 190, 255) if hot else (100, 100, 100, 255)
    for y in range(16):
        for x in range(16):
            dx, dy = x - 7.5, y - 7.5
            d = math.hypot(dx, dy)
            angle = math.atan2(dy, dx)
            # Eight teeth around a wheel with a hole.
            tooth = math.cos(8 * angle) > 0.3
            if 2.2 < d <= 5.2 or (tooth and d <= 7.5 and d > 2.2):
                pixels[y][x] = metal
    return pixels


def main():
    res = os.path.join(HERE, "res")
    os.makedirs(res, exist_ok=True)
    # States in list order: disabled unchecked, disabled checked, unchecked, checked, and the same two
    # under the pointer.
    states = [(False, True, False), (True, True, False), (False, False, False), (True, False, False),
              (False, False, True), (True, False, True)]
    for first, mirrored in ((1935, False), (1971, True)):
        for offset, (checked, disabled, hot) in enumerate(states):
            write_png(os.path.join(res, "CheckBox%d.png" % (first + offset)),
                      check_box(checked, disabled, hot, mirrored))
    write_png(os.path.join(res, "TreeNoCheckBox.png"), canvas(16, 16))
    write_png(os.path.join(res, "Help.png"), help_picture(False))
    write_png(os.path.join(res, "HelpHot.png"), help_picture(True))
    write_png(os.path.join(res, "Settings.png"), settings_picture(False))
    write_png(os.path.join(res, "SettingsHot.png"), settings_picture(True))


if __name__ == "__main__":
    main()
