"""Finds what a tile shows on a 1280x800 screenshot (rgb24).

    tile_probe.py bars SHOT.rgb REF.rgb
        the box "x0 y0 x1 y1" of the screen pixels showing the decoded bars of
        REF.rgb (one 640x360 picture); exit 1 when none do
    tile_probe.py tiles SHOT.rgb REF.rgb
        the box "x0 y0 x1 y1" of each tile showing the decoded bars of REF.rgb, one
        a line, top down and left to right (the wall's order)
    tile_probe.py count SHOT.rgb R G B x0 y0 x1 y1 [TOLERANCE]
        how many pixels of the box lie within TOLERANCE (40) of the colour R G B
        (the sum of the three channel differences)
    tile_probe.py glyphs SHOT.rgb x0 y0 x1 y1
        the centre "x y" of each run of columns in the box holding light icon
        pixels (the toolbar's painted glyphs), left to right
    tile_probe.py record SHOT.rgb x0 y0 x1 y1
        the centre "x y" of the record glyph among them: a filled dot inside a
        ring, dark between the two; exit 1 when no glyph is one
"""
import sys

SW, SH = 1280, 800


def load(path):
    return open(path, "rb").read()


def px(data, x, y):
    i = (y * SW + x) * 3
    return data[i], data[i + 1], data[i + 2]


def near(p, c, tol):
    return abs(p[0] - c[0]) + abs(p[1] - c[1]) + abs(p[2] - c[2]) < tol


def bars(shot, ref):
    bars = []
    for b in range(1, 6):
        i = (100 * 640 + b * 640 // 7 + 640 // 14) * 3
        bars.append((ref[i], ref[i + 1], ref[i + 2]))
    xs, ys = [], []
    for y in range(0, SH, 2):
        for x in range(0, SW, 2):
            p = px(shot, x, y)
            if any(near(p, c, 36) for c in bars):
                xs.append(x)
                ys.append(y)
    if len(xs) < 1000:
        return None
    xs.sort()
    ys.sort()
    # Trim stray matches: the box of the middle 98 % of the matching pixels.
    k = len(xs) // 100
    return xs[k], ys[k], xs[-1 - k], ys[-1 - k]


def tiles(shot, ref):
    # The bars' pixels on a grid of 4 x 4 pixel cells, grouped into 4-connected
    # areas: each tile's bars are one area, apart from its neighbours' by the bars
    # left out (black, red, blue) and the tiles' frames.
    bars = []
    for b in range(1, 6):
        i = (100 * 640 + b * 640 // 7 + 640 // 14) * 3
        bars.append((ref[i], ref[i + 1], ref[i + 2]))
    gw, gh = SW // 4, SH // 4
    on = bytearray(gw * gh)
    for gy in range(gh):
        for gx in range(gw):
            p = px(shot, gx * 4 + 2, gy * 4 + 2)
            if any(near(p, c, 36) for c in bars):
                on[gy * gw + gx] = 1
    boxes = []
    for start in range(gw * gh):
        if on[start] != 1:
            continue
        on[start] = 2
        todo, cells = [start], 0
        x0, y0, x1, y1 = gw, gh, 0, 0
        while todo:
            k = todo.pop()
            cells += 1
            gx, gy = k % gw, k // gw
            x0, y0, x1, y1 = min(x0, gx), min(y0, gy), max(x1, gx), max(y1, gy)
            for n, ok in ((k - 1, gx > 0), (k + 1, gx < gw - 1), (k - gw, gy > 0), (k + gw, gy < gh - 1)):
                if ok and on[n] == 1:
                    on[n] = 2
                    todo.append(n)
        # A bar, not stray pixels of the same colours.
        if cells >= 20:
            boxes.append((x0 * 4, y0 * 4, x1 * 4 + 4, y1 * 4 + 4))
    # A scaled picture blurs the edges between its bars: areas side by side with the
    # same top and bottom and a narrow gap are one tile's.
    merged = True
    while merged:
        merged = False
        for i, a in enumerate(boxes):
            for j, b in enumerate(boxes):
                if i != j and abs(a[1] - b[1]) <= 8 and abs(a[3] - b[3]) <= 8 and -8 <= b[0] - a[2] <= 16:
                    boxes[i] = (a[0], min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))
                    del boxes[j]
                    merged = True
                    break
            if merged:
                break
    # Rows of tiles share their top within a few cells.
    boxes.sort(key=lambda b: (b[1] // 24, b[0]))
    return boxes


def count(shot, colour, box, tol):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if near(px(shot, x, y), colour, tol))


def glyphs(shot, box):
    x0, y0, x1, y1 = box
    light = (0xe6, 0xe4, 0xf1)
    cols = []
    for x in range(x0, x1):
        ys = [y for y in range(y0, y1) if near(px(shot, x, y), light, 90)]
        cols.append((x, ys))
    out, run = [], []
    for x, ys in cols:
        if ys:
            run.append((x, ys))
            continue
        if len(run) >= 6:
            allys = [y for _, yy in run for y in yy]
            out.append(((run[0][0] + run[-1][0]) // 2, (min(allys) + max(allys)) // 2))
        run = []
    return out


def is_record(shot, x, y):
    light = (0xe6, 0xe4, 0xf1)
    def lit(dx, dy):
        return near(px(shot, x + dx, y + dy), light, 90)
    ring = sum(lit(d, 0) or lit(d + (1 if d > 0 else -1), 0) for d in (6, -6)) + sum(
        lit(0, d) or lit(0, d + (1 if d > 0 else -1)) for d in (6, -6))
    gap = sum(lit(dx, dy) for dx, dy in ((4, 0), (-4, 0), (0, 4), (0, -4)))
    return lit(0, 0) and ring >= 3 and gap == 0


def record(shot, box):
    for x, y in glyphs(shot, box):
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                if is_record(shot, x + dx, y + dy):
                    return x + dx, y + dy
    return None


def main():
    cmd = sys.argv[1]
    shot = load(sys.argv[2])
    if cmd == "bars":
        box = bars(shot, load(sys.argv[3]))
        if box is None:
            sys.exit(1)
        print(*box)
    elif cmd == "tiles":
        for box in tiles(shot, load(sys.argv[3])):
            print(*box)
    elif cmd == "count":
        c = tuple(int(v) for v in sys.argv[3:6])
        tol = int(sys.argv[10]) if len(sys.argv) > 10 else 40
        print(count(shot, c, tuple(int(v) for v in sys.argv[6:10]), tol))
    elif cmd == "glyphs":
        for x, y in glyphs(shot, tuple(int(v) for v in sys.argv[3:7])):
            print(x, y)
    elif cmd == "record":
        at = record(shot, tuple(int(v) for v in sys.argv[3:7]))
        if at is None:
            sys.exit(1)
        print(*at)
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
