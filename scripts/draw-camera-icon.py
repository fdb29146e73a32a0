#!/usr/bin/python3
"""Draws resources/camera.png, the device panel's camera icon (96 x 64, RGBA),
with the standard library only: shapes are filled on a 4x supersampled grid and
averaged down, so their edges are smooth.

  /usr/bin/python3 scripts/draw-camera-icon.py resources/camera.png
"""

import struct
import sys
import zlib

W, H, SS = 96, 64, 4


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def convex(points):
    def inside(x, y):
        sign = 0
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
            if cross != 0:
                if sign == 0:
                    sign = 1 if cross > 0 else -1
                elif (cross > 0) != (sign > 0):
                    return False
        return True
    return inside


# Back to front: (shape, RGBA).
LAYERS = [
    (rounded_rect(17, 8, 37, 18, 3), (0x2b, 0x37, 0x47, 255)),       # viewfinder
    (rounded_rect(6, 14, 74, 56, 9), (0x1e, 0x28, 0x36, 255)),       # body outline
    (rounded_rect(8, 16, 72, 54, 7.5), (0x3e, 0x50, 0x66, 255)),     # body
    (convex([(72, 27), (92, 15), (92, 55), (72, 43)]), (0x1e, 0x28, 0x36, 255)),
    (convex([(74, 28.5), (90, 18.5), (90, 51.5), (74, 41.5)]), (0x3e, 0x50, 0x66, 255)),
    (circle(38, 35, 14), (0x1e, 0x28, 0x36, 255)),                   # lens rim
    (ring(38, 35, 12.5, 9.5), (0xa9, 0xbd, 0xd4, 255)),
    (circle(38, 35, 8), (0x4f, 0x8f, 0xd0, 255)),                    # glass
    (circle(35, 32, 2.5), (0xe8, 0xf2, 0xff, 230)),                  # glint
    (circle(63, 23, 3), (0xe0, 0x48, 0x48, 255)),                    # recording light
]


def render():
    rows = []
    for py in range(H):
        row = bytearray([0])  # filter: none
        for px in range(W):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    r = g = b = a = 0.0
                    for inside, (cr, cg, cb, ca) in LAYERS:
                        if inside(x, y):
                            alpha = ca / 255.0
                            r = cr * alpha + r * (1 - alpha)
                            g = cg * alpha + g * (1 - alpha)
                            b = cb * alpha + b * (1 - alpha)
                            a = alpha + a * (1 - alpha)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha > 0:
                # Stored colours are not premultiplied.
                row += bytes([round(acc[0] / n / alpha), round(acc[1] / n / alpha), round(acc[2] / n / alpha),
                              round(alpha * 255)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b''.join(rows)


def png(raw):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


if __name__ == '__main__':
    with open(sys.argv[1] if len(sys.argv) > 1 else 'resources/camera.png', 'wb') as f:
        f.write(png(render()))
