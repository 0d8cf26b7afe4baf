#!/usr/bin/env python3
"""Draws the pictures of the emulated task dialog's controls and writes them as 8-bit BMP files
for the resource script taskdialog/QVXDialogControls.rc:

    QVXBMPCL_ARROWS.bmp     64 x 16: the command link's four 16 x 16 icons side by side: a green
                            arrow (normal), a brighter green arrow (hot), a grey outlined arrow
                            (disabled), a four-coloured shield (elevation); on white, the
                            button's background, since they are drawn opaque
    QVXBMPCOL_BUTTON.bmp    114 x 19: the expando button's six 19 x 19 images: an up chevron in
                            a grey circle, on light blue, on blue (expanded: normal, hot,
                            pressed), then the same with a down chevron (collapsed); on the
                            button strip's grey (240, 240, 240)
    QVXBMPSHIELD_BIG.bmp    32 x 32 and
    QVXBMPSHIELD_SMALL.bmp  16 x 16: the shield for the main and the footer icon, drawn
                            transparently: the bottom-left pixel's colour (magenta) marks the
                            background; edge pixels are blended with the colour the shield
                            usually stands on (white for the main icon, the footer's grey)

Only the standard library is used: polygons are rasterised with 4 x 4 supersampling, the
colours are reduced to a palette of at most 256 by median cut, and the BMP bytes are written
here.

    python3 tools/make_dialog_bitmaps.py [folder]     (default: taskdialog/ beside this folder)
"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scanfill  # noqa: E402

SUPERSAMPLE = 4

WHITE = (255, 255, 255)
STRIP_GREY = (240, 240, 240)
KEY = (255, 0, 255)  # transparent colour of the shields

# Command link arrows.
ARROW_FILL = (0x2F, 0x9E, 0x41)
ARROW_EDGE = (0x1C, 0x6B, 0x2A)
ARROW_HOT_FILL = (0x4F, 0xD1, 0x5E)
ARROW_HOT_EDGE = (0x25, 0x95, 0x36)
ARROW_OFF_FILL = (0xF2, 0xF2, 0xF2)
ARROW_OFF_EDGE = (0x9C, 0x9C, 0x9C)

# Shield quarters and outline.
SHIELD_BLUE = (0x23, 0x5C, 0xC4)
SHIELD_YELLOW = (0xF4, 0xC4, 0x22)
SHIELD_EDGE = (0x34, 0x3A, 0x52)

# Expando button looks: (ring, fill, chevron).
CHEVRON_LOOKS = (
    ((0x9E, 0x9E, 0x9E), (0xFB, 0xFB, 0xFB), (0x4A, 0x4A, 0x4A)),  # normal
    ((0x3D, 0x86, 0xC0), (0xD6, 0xEA, 0xFA), (0x1B, 0x4E, 0x82)),  # hot
    ((0x24, 0x5C, 0x92), (0x4C, 0x8E, 0xCC), (0xFF, 0xFF, 0xFF)),  # pressed
)


# --- shapes, in the units of a cell (0 .. cell size) -------------------------------------------

def stroke(p, q, width):
    """A straight stroke from p to q as a four-sided polygon."""
    (x0, y0), (x1, y1) = p, q
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy) or 1.0
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    return [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]


def outline(points, width):
    """Strokes along every edge of a closed polygon, with round-ish joins."""
    shapes = [stroke(points[i], points[(i + 1) % len(points)], width) for i in range(len(points))]
    shapes += [circle(p, width / 2, 8) for p in points]
    return shapes


def polyline(points, width):
    shapes = [stroke(points[i], points[i + 1], width) for i in range(len(points) - 1)]
    shapes += [circle(p, width / 2, 12) for p in points]
    return shapes


def circle(centre, radius, steps=64):
    cx, cy = centre
    return [(cx + radius * math.cos(2 * math.pi * i / steps),
             cy + radius * math.sin(2 * math.pi * i / steps)) for i in range(steps)]


def bezier(p0, p1, p2, p3, steps=12):
    points = []
    for i in range(1, steps + 1):
        t = i / steps
        u = 1 - t
        points.append((u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                       u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]))
    return points


def clip(polygon, left, top, right, bottom):
    """The part of a polygon inside a rectangle (Sutherland-Hodgman)."""
    def cut(points, inside, cross):
        result = []
        for i, p in enumerate(points):
            q = points[(i + 1) % len(points)]
            if inside(p):
                result.append(p)
                if not inside(q):
                    result.append(cross(p, q))
            elif inside(q):
                result.append(cross(p, q))
        return result

    def at_x(x):
        return lambda p, q: (x, p[1] + (q[1] - p[1]) * (x - p[0]) / (q[0] - p[0]))

    def at_y(y):
        return lambda p, q: (p[0] + (q[0] - p[0]) * (y - p[1]) / (q[1] - p[1]), y)

    points = polygon
    for inside, cross in ((lambda p: p[0] >= left, at_x(left)), (lambda p: p[0] <= right, at_x(right)),
                          (lambda p: p[1] >= top, at_y(top)), (lambda p: p[1] <= bottom, at_y(bottom))):
        if not points:
            break
        points = cut(points, inside, cross)
    return points


# --- the drawings, each in a 32-unit square -----------------------------------------------------

def arrow_scene(fill, edge):
    arrow = [(4, 12.6), (16.6, 12.6), (16.6, 6), (28.5, 16), (16.6, 26), (16.6, 19.4), (4, 19.4)]
    return [(fill, arrow)] + [(edge, s) for s in outline(arrow, 2.0)]


def shield_polygon():
    top = [(16, 2.2), (20.5, 4.6), (25, 5.4), (28, 5.4)]
    right_side = [(28, 15)]
    right_curve = bezier((28, 15), (28, 22), (22.5, 27.5), (16, 30.4))
    left_curve = bezier((16, 30.4), (9.5, 27.5), (4, 22), (4, 15))
    left_top = [(4, 5.4), (7, 5.4), (11.5, 4.6)]
    return top + right_side + right_curve + left_curve + left_top


def shield_scene(edge_width):
    shield = shield_polygon()
    middle_x, middle_y = 16, 16
    shapes = [(SHIELD_BLUE, shield)]
    for left, top, right, bottom in ((middle_x, 0, 32, middle_y), (0, middle_y, middle_x, 32)):
        part = clip(shield, left, top, right, bottom)
        if part:
            shapes.append((SHIELD_YELLOW, part))
    shapes += [(SHIELD_EDGE, s) for s in outline(shield, edge_width)]
    return shapes


def chevron_scene(look, up):
    ring, fill, mark = look
    centre = (16, 16)
    shapes = [(ring, circle(centre, 15.2)), (fill, circle(centre, 13.2))]
    if up:
        points = [(9.5, 19.2), (16, 12.7), (22.5, 19.2)]
    else:
        points = [(9.5, 12.8), (16, 19.3), (22.5, 12.8)]
    shapes += [(mark, s) for s in polyline(points, 3.4)]
    return shapes


# --- rasterising ----------------------------------------------------------------------------

def rasterise(scene, size, background, blend=None):
    """RGB rows (top first) of a 32-unit scene at size x size pixels. Pixels no shape touches
    get background; partly covered pixels are blended with blend (background when None)."""
    ss = size * SUPERSAMPLE
    scale = ss / 32.0
    colours, canvas = scanfill.fill(scene, ss, scale)

    under = blend or background
    samples = SUPERSAMPLE * SUPERSAMPLE
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(SUPERSAMPLE):
                base = (py * SUPERSAMPLE + sy) * ss + px * SUPERSAMPLE
                for index in canvas[base:base + SUPERSAMPLE]:
                    colour = colours[index] if index else under
                    r += colour[0]
                    g += colour[1]
                    b += colour[2]
                    covered += 1 if index else 0
            if covered == 0:
                row.append(background)
            else:
                row.append(((r + samples // 2) // samples, (g + samples // 2) // samples,
                            (b + samples // 2) // samples))
        rows.append(row)
    return rows


def side_by_side(pictures):
    return [sum((picture[y] for picture in pictures), []) for y in range(len(pictures[0]))]


# --- palette and BMP ------------------------------------------------------------------------

def median_cut(colours, count):
    """At most count representative colours for a {colour: occurrences} table."""
    boxes = [list(colours.items())]
    while len(boxes) < count:
        best = None
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            spans = [max(c[k] for c, _ in box) - min(c[k] for c, _ in box) for k in range(3)]
            if best is None or max(spans) > best[0]:
                best = (max(spans), i, spans.index(max(spans)))
        if best is None or best[0] == 0:
            break
        _, i, channel = best
        box = sorted(boxes.pop(i), key=lambda item: item[0][channel])
        total = sum(n for _, n in box)
        running, cut = 0, 1
        for j, (_, n) in enumerate(box[:-1]):
            running += n
            if running * 2 >= total:
                cut = j + 1
                break
        boxes += [box[:cut], box[cut:]]
    result = []
    for box in boxes:
        total = sum(n for _, n in box)
        result.append(tuple((sum(c[k] * n for c, n in box) + total // 2) // total for k in range(3)))
    return result


def to_indexed(rows, keep=()):
    """A palette of at most 256 colours (the colours in keep exactly) and rows of indexes."""
    counts = {}
    for row in rows:
        for colour in row:
            counts[colour] = counts.get(colour, 0) + 1
    kept = [c for c in keep if c in counts]
    others = {c: n for c, n in counts.items() if c not in kept}
    if len(others) + len(kept) <= 256:
        palette = kept + sorted(others)
    else:
        palette = kept + median_cut(others, 256 - len(kept))
    exact = {c: i for i, c in enumerate(palette)}
    cache = {}

    def nearest(colour):
        if colour in exact:
            return exact[colour]
        if colour not in cache:
            candidates = range(len(kept), len(palette))
            cache[colour] = min(candidates, key=lambda i: sum((palette[i][k] - colour[k]) ** 2
                                                               for k in range(3)))
        return cache[colour]

    return palette, [[nearest(c) for c in row] for row in rows]


def bmp8(rows, keep=()):
    palette, indexes = to_indexed(rows, keep)
    height = len(rows)
    width = len(rows[0])
    stride = (width + 3) // 4 * 4
    pixels = b''.join(bytes(row) + bytes(stride - width) for row in reversed(indexes))
    colour_table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(colour_table)
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(pixels), 2835, 2835,
                       len(palette), 0)
    return header + info + colour_table + pixels


# --- the files ------------------------------------------------------------------------------

def pictures():
    arrows = side_by_side([
        rasterise(arrow_scene(ARROW_FILL, ARROW_EDGE), 16, WHITE),
        rasterise(arrow_scene(ARROW_HOT_FILL, ARROW_HOT_EDGE), 16, WHITE),
        rasterise(arrow_scene(ARROW_OFF_FILL, ARROW_OFF_EDGE), 16, WHITE),
        rasterise(shield_scene(2.2), 16, WHITE),
    ])
    chevrons = side_by_side([rasterise(chevron_scene(look, up), 19, STRIP_GREY)
                             for up in (True, False) for look in CHEVRON_LOOKS])
    return {
        'QVXBMPCL_ARROWS.bmp': bmp8(arrows),
        'QVXBMPCOL_BUTTON.bmp': bmp8(chevrons),
        'QVXBMPSHIELD_BIG.bmp': bmp8(rasterise(shield_scene(1.4), 32, KEY, WHITE), keep=(KEY,)),
        'QVXBMPSHIELD_SMALL.bmp': bmp8(rasterise(shield_scene(2.2), 16, KEY, STRIP_GREY),
                                       keep=(KEY,)),
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'taskdialog')
    for name, data in pictures().items():
        path = os.path.join(folder, name)
        with open(path, 'wb') as f:
            f.write(data)
        print('wrote', os.path.normpath(path))


if __name__ == '__main__':
    main()
