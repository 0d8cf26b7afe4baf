#!/usr/bin/env python3
"""Writes TestPicture.bmp, the bitmap resource of the drawing tests: 4 x 2 pixels, 24 bits,
top row red, green, blue, white; bottom row black, (1, 2, 3), yellow, magenta."""
import os
import struct

TOP = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
BOTTOM = [(0, 0, 0), (1, 2, 3), (255, 255, 0), (255, 0, 255)]


def row(pixels):
    data = b"".join(bytes((b, g, r)) for r, g, b in pixels)
    return data + b"\0" * (-len(data) % 4)


def main():
    pixels = row(BOTTOM) + row(TOP)  # rows bottom first
    info = struct.pack("<IiiHHIIiiII", 40, 4, 2, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "TestPicture.bmp")
    with open(path, "wb") as f:
        f.write(header + info + pixels)


if __name__ == "__main__":
    main()
