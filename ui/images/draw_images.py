#!/usr/bin/env python3
"""Draws the engine's page and button images as BMP files.

    draw_images.py OUTPUT_FOLDER

side.bmp (212 x 424) and header.bmp (420 x 42) are 8-bit pictures of a hexagon
tiling over a gradient, run-length encoded; check.bmp, noentry.bmp, browse.bmp and
retry.bmp are 24 x 24 pixels, 32 bits with alpha, drawn with 8 x 8 samples per pixel.
Every byte of them is a byte of the engine: about 32 KB in all.
"""
import math
import os
import struct
import sys


def rle8(rows, width):
    """Run-length encoding of bottom-up 8-bit rows (BI_RLE8): a run is a count and an
    index; a row ends with 0 0, the picture with 0 1."""
    out = bytearray()
    for row in rows:
        x = 0
        while x < width:
            run = 1
            while x + run < width and run < 255 and row[x + run] == row[x]:
                run += 1
            out += bytes((run, row[x]))
            x += run
        out += b"\0\0"
    out[-2:] = b"\0\1"
    return bytes(out)


def bmp_file(width, height, bit_count, palette, rows, compress=False):
    """rows: bottom-up byte strings, each already padded to a multiple of 4. compress:
    store 8-bit rows run-length encoded, which pictures with long runs of one colour
    (gradients across the runs' direction) need far fewer bytes for."""
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    pixels = rle8(rows, width) if compress else b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, 1 if compress else 0,
                         len(pixels), 2835, 2835, len(palette), 0)
    offset = 14 + len(header) + len(table)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return file_header + header + table + pixels


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def hex_edge_distance(x, y, size):
    """Distance from (x, y) to the nearest edge of a pointy-top hexagon tiling."""
    # Axial coordinates of the point, rounded to the nearest hexagon centre.
    q = (math.sqrt(3) / 3 * x - y / 3) / size
    r = (2 / 3 * y) / size
    cx, cz = q, r
    cy = -cx - cz
    rx, ry, rz = round(cx), round(cy), round(cz)
    dx, dy, dz = abs(rx - cx), abs(ry - cy), abs(rz - cz)
    if dx > dy and dx > dz:
        rx = -ry - rz
    elif dy > dz:
        ry = -rx - rz
    else:
        rz = -rx - ry
    centre_x = size * math.sqrt(3) * (rx + rz / 2)
    centre_y = size * 1.5 * rz
    px, py = abs(x - centre_x), abs(y - centre_y)
    apothem = size * math.sqrt(3) / 2
    # Distance to the hexagon's boundary along its three edge normals.
    inner = max(px, px * 0.5 + py * math.sqrt(3) / 2)
    return apothem - inner


def gradient_picture(width, height, top, bottom, line, size, line_width, weight, levels=128):
    """An 8-bit picture, run-length encoded: `levels` gradient levels, each with a line
    colour at levels + level."""
    palette = [mix(top, bottom, i / (levels - 1)) for i in range(levels)]
    palette += [mix(c, line, 0.35) for c in palette]
    stride = (width + 3) // 4 * 4
    rows = []
    for row in range(height):
        y = height - 1 - row  # bottom-up
        out = bytearray(stride)
        for x in range(width):
            t = weight(x, y)
            level = min(levels - 1, max(0, int(t * (levels - 1) + 0.5)))
            on_line = hex_edge_distance(x + 0.5, y + 0.5, size) < line_width
            out[x] = level + (levels if on_line else 0)
        rows.append(bytes(out))
    return bmp_file(width, height, 8, palette, rows, compress=True)


def side_image():
    return gradient_picture(212, 424, (16, 52, 98), (58, 132, 190), (200, 228, 250), 22, 1.1,
                            lambda x, y: y / 423)


def header_image():
    # The texts stand on the right; the tiling stays on the left third.
    def weight(x, y):
        return min(1.0, x / 260)

    # Drawn at about the size the band is shown at, with a gradient coarse enough that
    # each level runs for several pixels.
    return gradient_picture(420, 42, (58, 132, 190), (255, 255, 255), (235, 245, 255), 10, 0.9,
                            lambda x, y: weight(x * 600 / 420, y), levels=40)


# --- 32-bit button images


def sampled_image(shape, size=24):
    """shape(x, y) -> (r, g, b, a) or None at a sample point in 0..64; the picture is
    size x size pixels (buttons show it at about 16), each pixel averaging samples x
    samples points."""
    samples = 8
    scale = 64 / size
    rows = []
    for row in range(size):
        y0 = size - 1 - row  # bottom-up
        out = bytearray()
        for x0 in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    c = shape((x0 + (sx + 0.5) / samples) * scale,
                              (y0 + (sy + 0.5) / samples) * scale)
                    if c:
                        a = c[3] / 255
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha > 0:
                r, g, b = (acc[i] / acc[3] for i in range(3))
            else:
                r = g = b = 0
            out += struct.pack("<BBBB", int(b + 0.5), int(g + 0.5), int(r + 0.5),
                               int(alpha * 255 + 0.5))
        rows.append(bytes(out))
    return bmp_file(size, size, 32, [], rows)


def segment_distance(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - (ax + t * vx), py - (ay + t * vy))


def check_mark(x, y):
    d = min(segment_distance(x, y, 10, 34, 26, 50), segment_distance(x, y, 26, 50, 54, 14))
    if d < 5.5:
        return (40, 150, 60, 255)
    if d < 7.5:
        return (20, 90, 35, 255)
    return None


def no_entry(x, y):
    d = math.hypot(x - 32, y - 32)
    if d > 29:
        return None
    if d > 27:
        return (140, 20, 20, 255)
    if abs(y - 32) < 5.5 and abs(x - 32) < 17:
        return (255, 255, 255, 255)
    return (215, 40, 40, 255)


def folder_magnifier(x, y):
    # The magnifier over the folder's lower right.
    d = math.hypot(x - 40, y - 38)
    if 8 <= d < 12.5:
        return (60, 60, 70, 255)
    if d < 8:
        return (200, 225, 245, 200)
    if segment_distance(x, y, 48.5, 46.5, 58, 56) < 3.5:
        return (60, 60, 70, 255)
    # The folder: a tab and a body.
    if 6 <= x <= 26 and 12 <= y <= 20:
        return (205, 150, 40, 255)
    if 6 <= x <= 54 and 17 <= y <= 48:
        edge = x < 8 or x > 52 or y < 19 or y > 46
        return (170, 115, 25, 255) if edge else (240, 190, 70, 255)
    return None


def circular_arrows(x, y):
    d = math.hypot(x - 32, y - 32)
    angle = math.degrees(math.atan2(y - 32, x - 32)) % 360
    in_ring = 17 <= d <= 25
    # Two arcs, each with a gap after it, and an arrowhead at each arc's end.
    arc = in_ring and not (70 <= angle < 110 or 250 <= angle < 290)
    for end in (70, 250):
        a = math.radians(end)
        tip_x, tip_y = 32 + 21 * math.cos(a + 0.45), 32 + 21 * math.sin(a + 0.45)
        base = [(32 + 12 * math.cos(a), 32 + 12 * math.sin(a)),
                (32 + 30 * math.cos(a), 32 + 30 * math.sin(a))]
        if inside_triangle(x, y, base[0], base[1], (tip_x, tip_y)):
            return (30, 100, 200, 255)
    return (30, 100, 200, 255) if arc else None


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pictures = {
        "side.bmp": side_image(),
        "header.bmp": header_image(),
        "check.bmp": sampled_image(check_mark),
        "noentry.bmp": sampled_image(no_entry),
        "browse.bmp": sampled_image(folder_magnifier),
        "retry.bmp": sampled_image(circular_arrows),
    }
    for name, data in pictures.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
