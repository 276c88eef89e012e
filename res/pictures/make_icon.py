#!/usr/bin/env python3
"""Packs the program icon's PNG files into one Windows icon file.

Standard library only. Windows (Vista and later) reads PNG images stored
inside an icon file as they are, so the icon needs no other conversion. Run
from anywhere after make_pictures.py:

    python3 res/pictures/make_icon.py

Writes icon138.ico next to this script.
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 32, 48, 256)


def main():
    images = []
    for size in SIZES:
        with open(os.path.join(HERE, "icon138_%d.png" % size), "rb") as png:
            images.append((size, png.read()))
    # ICONDIR: reserved, type 1 (icon), image count.
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in images:
        # ICONDIRENTRY: width and height (0 means 256), no palette, reserved,
        # one colour plane, 32 bits per pixel, data size and offset.
        side = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(os.path.join(HERE, "icon138.ico"), "wb") as ico:
        ico.write(out)


if __name__ == "__main__":
    main()
