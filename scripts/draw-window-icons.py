#!/usr/bin/python3
"""Draws the main window's icons into resources/ (RGBA PNG, standard library only;
shapes are filled on a 4x supersampled grid and averaged down):
leftarrow.png and rightarrow.png (the device panel grip), btn_play.png,
btn_stop.png, mute.png, volume.png and full.png (the stream bar buttons) and
combo_arrow.png (the drop-down arrow of the combo boxes, drawn at twice its 10x6
size), in the light grey of the dark console.

  /usr/bin/python3 scripts/draw-window-icons.py resources
"""

import os
import struct
import sys
import zlib

SS = 4
COLOUR = (0xD7, 0xDE, 0xE8)


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            x0, y0 = points[i]
            x1, y1 = points[(i + 1) % n]
            if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
                hit = not hit
        return hit
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ring_arc(cx, cy, r_out, r_in, x_min):
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        return r_in * r_in <= d <= r_out * r_out and x >= x_min
    return inside


def any_of(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def write_png(path, w, h, shape):
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            hits = 0
            for sy in range(SS):
                for sx in range(SS):
                    if shape(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                        hits += 1
            alpha = round(255 * hits / (SS * SS))
            row += bytes(COLOUR) + bytes([alpha])
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", raw) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources"
    s = 44  # drawn at twice the 22-pixel button size
    icons = {
        "btn_play.png": (s, s, polygon([(13, 8), (13, 36), (36, 22)])),
        "btn_stop.png": (s, s, rect(11, 11, 33, 33)),
        "mute.png": (s, s, any_of(polygon([(6, 16), (14, 16), (24, 7), (24, 37), (14, 28), (6, 28)]),
                                   polygon([(28, 15), (31, 15), (38, 29), (35, 29)]),
                                   polygon([(35, 15), (38, 15), (31, 29), (28, 29)]))),
        "full.png": (s, s, any_of(rect(6, 6, 17, 9), rect(6, 6, 9, 17), rect(27, 6, 38, 9), rect(35, 6, 38, 17),
                                   rect(6, 35, 17, 38), rect(6, 27, 9, 38), rect(27, 35, 38, 38),
                                   rect(35, 27, 38, 38))),
        "volume.png": (s, s, any_of(polygon([(6, 16), (14, 16), (24, 7), (24, 37), (14, 28), (6, 28)]),
                                     ring_arc(24, 22, 9, 6.5, 27), ring_arc(24, 22, 15, 12.5, 30))),
        "leftarrow.png": (16, 170, polygon([(12, 70), (12, 100), (3, 85)])),
        "rightarrow.png": (16, 170, polygon([(4, 70), (4, 100), (13, 85)])),
        "combo_arrow.png": (20, 12, polygon([(0.8, 3), (3, 0.8), (10, 7.8), (17, 0.8), (19.2, 3), (10, 12.2)])),
    }
    for name, (w, h, shape) in icons.items():
        write_png(os.path.join(folder, name), w, h, shape)


if __name__ == "__main__":
    main()
