#!/usr/bin/env python3
"""Draws the pictures of the sample cross-promotion feed (feed.xml) as small PNG files.

Run from anywhere: python3 assets/crosspromo/make_pictures.py
Only the standard library is used; the output is the same on every run.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pictures")


def write_png(path, width, height, pixel):
    # Indexed colour (a palette of at most 256): the pictures are gradients with a mark, and a third
    # of the bytes to inflate makes them quicker to decode than 8-bit RGB, with the same pixels.
    palette = {}
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            colour = tuple(pixel(x, y))
            if colour not in palette:
                palette[colour] = len(palette)
            rows.append(palette[colour])
    if len(palette) > 256:
        raise SystemExit(f"{path}: {len(palette)} colours do not fit a palette")

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))  # 8-bit indexed
    png += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def picture(top, bottom, mark, shape):
    """A vertical gradient with a light mark: 'disc', 'diamond', 'stripes' or 'hills'."""

    def pixel(x, y, w, h):
        base = mix(top, bottom, y / max(h - 1, 1))
        u, v = (x + 0.5) / w - 0.5, (y + 0.5) / h - 0.5
        aspect = w / h
        inside = False
        if shape == "disc":
            inside = (u * aspect) ** 2 + v ** 2 < 0.09
        elif shape == "diamond":
            inside = abs(u * aspect) + abs(v) < 0.3
        elif shape == "stripes":
            inside = int((x + y) / (h / 6)) % 2 == 0 and abs(v) < 0.3
        elif shape == "hills":
            inside = v > 0.2 - 0.15 * math.sin(u * 9.0)
        return mark if inside else base

    return pixel


PICTURES = [
    # name, size, top colour, bottom colour, mark colour, shape
    ("icon_hillclimb.png", (128, 128), (40, 120, 200), (20, 60, 110), (250, 210, 60), "hills"),
    ("icon_tractor.png", (128, 128), (90, 170, 60), (40, 90, 30), (240, 240, 230), "disc"),
    ("icon_harbour.png", (128, 128), (30, 60, 120), (10, 20, 50), (250, 120, 40), "diamond"),
    ("icon_self.png", (128, 128), (120, 80, 40), (60, 40, 20), (250, 250, 250), "disc"),
    ("rect_tractor.png", (320, 100), (90, 170, 60), (40, 90, 30), (240, 240, 230), "stripes"),
    ("rect_harbour.png", (320, 100), (30, 60, 120), (10, 20, 50), (250, 120, 40), "hills"),
    ("full_hillclimb.png", (640, 360), (40, 120, 200), (20, 60, 110), (250, 210, 60), "hills"),
    ("full_tractor.png", (640, 360), (90, 170, 60), (40, 90, 30), (240, 240, 230), "disc"),
    ("full_harbour.png", (640, 360), (30, 60, 120), (10, 20, 50), (250, 120, 40), "diamond"),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (w, h), top, bottom, mark, shape in PICTURES:
        draw = picture(top, bottom, mark, shape)
        write_png(os.path.join(OUT, name), w, h, lambda x, y: draw(x, y, w, h))
        print("wrote", os.path.join("pictures", name))


if __name__ == "__main__":
    main()
