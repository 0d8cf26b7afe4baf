#!/usr/bin/env python3
"""Draws the demo's "setup" icon (an open cardboard box with a green arrow going into it) and
writes it as a multi-size .ico file: 16, 32 and 48 pixels as 32-bit BMP images with alpha and
an AND mask, 256 pixels as a PNG image, as the platform's shell expects.

Only the standard library is used: the drawing is a small polygon rasteriser with 4 x 4
supersampling, and the ICO, BMP and PNG bytes are written here.

    python3 tools/make_setup_ico.py [output]     (default: demo/setup.ico beside this folder)
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scanfill  # noqa: E402
import zlib

SIZES = (16, 32, 48, 256)
PNG_FROM = 256  # sizes from this one up are stored as PNG
SUPERSAMPLE = 4
UNITS = 32.0  # the drawing's coordinates run from 0 to 32 in both directions

# (r, g, b) colours of the drawing.
OUTLINE = (0x5A, 0x3A, 0x17)
FRONT = (0xD9, 0xA8, 0x5F)
SIDE = (0xB9, 0x85, 0x40)
INSIDE = (0x6B, 0x45, 0x1E)
FLAP = (0xE8, 0xC0, 0x80)
TAPE = (0xF3, 0xE3, 0xC0)
ARROW = (0x2E, 0xA0, 0x43)
ARROW_EDGE = (0x1B, 0x6B, 0x2B)


def line(p, q, width):
    """A straight stroke from p to q as a four-sided polygon."""
    (x0, y0), (x1, y1) = p, q
    dx, dy = x1 - x0, y1 - y0
    length = (dx * dx + dy * dy) ** 0.5 or 1.0
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    return [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]


def outline(points, width):
    """Strokes along every edge of a closed polygon."""
    return [line(points[i], points[(i + 1) % len(points)], width) for i in range(len(points))]


def scene():
    """The drawing as (colour, polygon) pairs, painted in order."""
    back_left_flap = [(6, 14), (14, 10), (10.5, 4.5), (2.5, 8.5)]
    back_right_flap = [(14, 10), (28, 14), (30.5, 8.5), (17.5, 4.5)]
    inside = [(6, 14), (14, 10), (28, 14), (20, 18)]
    front = [(6, 14), (20, 18), (20, 30), (6, 26)]
    side = [(20, 18), (28, 14), (28, 26), (20, 30)]
    side_flap = [(20, 18), (28, 14), (31, 17.5), (23.5, 22)]
    tape = [(11.5, 15.6), (14.5, 16.4), (14.5, 20.4), (11.5, 19.6)]
    arrow = [(15.2, 0.8), (18.8, 0.8), (18.8, 8.5), (22.5, 8.5), (17, 15.5), (11.5, 8.5),
             (15.2, 8.5)]

    width = 0.9
    shapes = [(FLAP, back_left_flap), (FLAP, back_right_flap)]
    shapes += [(OUTLINE, s) for s in outline(back_left_flap, width) + outline(back_right_flap, width)]
    shapes.append((INSIDE, inside))
    shapes.append((ARROW, arrow))
    shapes += [(ARROW_EDGE, s) for s in outline(arrow, 0.8)]
    shapes.append((FRONT, front))
    shapes.append((TAPE, tape))
    shapes.append((SIDE, side))
    shapes.append((FLAP, side_flap))
    for polygon in (front, side, side_flap):
        shapes += [(OUTLINE, s) for s in outline(polygon, width)]
    return shapes


def rasterise(size):
    """RGBA rows (top first) of the drawing at size x size pixels."""
    ss = size * SUPERSAMPLE
    scale = ss / UNITS
    palette, canvas = scanfill.fill(scene(), ss, scale)

    rows = []
    samples = SUPERSAMPLE * SUPERSAMPLE
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(SUPERSAMPLE):
                base = (py * SUPERSAMPLE + sy) * ss + px * SUPERSAMPLE
                for index in canvas[base:base + SUPERSAMPLE]:
                    if index:
                        cr, cg, cb = palette[index]
                        r += cr
                        g += cg
                        b += cb
                        covered += 1
            if covered:
                row += bytes((r // covered, g // covered, b // covered,
                              (255 * covered + samples // 2) // samples))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def bmp_image(size, rows):
    """An icon image in BMP form: header with doubled height, BGRA rows bottom-up, AND mask."""
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for i in range(0, len(row), 4):
            r, g, b, a = row[i:i + 4]
            pixels += bytes((b, g, r, a))
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line_bits = bytearray(stride)
        for x in range(size):
            if row[x * 4 + 3] == 0:  # fully transparent where older systems ignore alpha
                line_bits[x // 8] |= 0x80 >> (x % 8)
        mask += line_bits
    return header + bytes(pixels) + bytes(mask)


def png_chunk(kind, data):
    return (struct.pack('>I', len(data)) + kind + data +
            struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_image(size, rows):
    raw = b''.join(b'\x00' + row for row in rows)  # filter "none" on every row
    return (b'\x89PNG\r\n\x1a\n' +
            png_chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            png_chunk(b'IDAT', zlib.compress(raw, 9)) +
            png_chunk(b'IEND', b''))


def ico_file(images):
    """images: (size, bytes) pairs. The directory, then the images in the same order."""
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b''
    for size, data in images:
        dim = 0 if size >= 256 else size
        directory += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return directory + body


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'demo', 'setup.ico')
    images = []
    for size in SIZES:
        rows = rasterise(size)
        images.append((size, png_image(size, rows) if size >= PNG_FROM else bmp_image(size, rows)))
    with open(output, 'wb') as f:
        f.write(ico_file(images))


if __name__ == '__main__':
    main()
