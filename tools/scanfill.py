"""The scanline fill the bitmap and icon generators draw with.

fill(scene, ss, scale) paints the (colour, polygon) pairs of a scene, in order, onto an
ss x ss canvas of palette indexes (the polygons' coordinates multiplied by scale; a pixel is
inside when its centre is). It returns the palette (index 0 is None: nothing painted there)
and the canvas, one byte per pixel, rows top first."""


def fill(scene, ss, scale):
    palette = [None]
    canvas = bytearray(ss * ss)
    for colour, polygon in scene:
        palette.append(colour)
        index = len(palette) - 1
        points = [(x * scale, y * scale) for x, y in polygon]
        top = max(0, int(min(y for _, y in points)))
        bottom = min(ss - 1, int(max(y for _, y in points)) + 1)
        edges = list(zip(points, points[1:] + points[:1]))
        for row in range(top, bottom + 1):
            y = row + 0.5
            xs = []
            for (x0, y0), (x1, y1) in edges:
                if (y0 <= y < y1) or (y1 <= y < y0):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                start = max(0, int(a + 0.5))
                end = min(ss, int(b + 0.5))
                if end > start:
                    canvas[row * ss + start:row * ss + end] = bytes([index]) * (end - start)
    return palette, canvas
