#!/usr/bin/env python3
"""Draws the scroll pictures' strip images: the pad surface with the scroll strips of the enabled
directions shaded (none, horizontal only, vertical only, both). Run it in this folder; it rewrites
the four PNG files in res/."""
import struct
import zlib

WIDTH, HEIGHT = 200, 160
SURFACE = (128, 128, 128)
STRIP = (96, 160, 96)
ARROW = (224, 255, 224)
STRIP_SIZE = 40


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def picture(horizontal, vertical):
    pixels = [[SURFACE] * WIDTH for _ in range(HEIGHT)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if (vertical and x >= WIDTH - STRIP_SIZE) or (horizontal and y >= HEIGHT - STRIP_SIZE):
                pixels[y][x] = STRIP
    # A double-headed arrow along each enabled strip.
    if vertical:
        cx = WIDTH - STRIP_SIZE // 2
        for y in range(12, HEIGHT - (STRIP_SIZE if horizontal else 0) - 12):
            pixels[y][cx] = ARROW
        for d in range(6):
            for x in range(cx - d, cx + d + 1):
                pixels[12 + d][x] = ARROW
                pixels[HEIGHT - (STRIP_SIZE if horizontal else 0) - 13 - d][x] = ARROW
    if horizontal:
        cy = HEIGHT - STRIP_SIZE // 2
        for x in range(12, WIDTH - (STRIP_SIZE if vertical else 0) - 12):
            pixels[cy][x] = ARROW
        for d in range(6):
            for y in range(cy - d, cy + d + 1):
                pixels[y][12 + d] = ARROW
                pixels[y][WIDTH - (STRIP_SIZE if vertical else 0) - 13 - d] = ARROW
    return pixels


for name, h, v in (("ScrollStripNone", 0, 0), ("ScrollStripH", 1, 0), ("ScrollStripV", 0, 1), ("ScrollStripHV", 1, 1)):
    png("res/" + name + ".png", picture(h, v))
