"""Questions about the counting demo's footage on a 1280x800 screenshot (rgb24), and
about a face-masked snapshot.

    counting_probe.py video SHOT.rgb
        the box "x0 y0 x1 y1" (x1, y1 exclusive) of the screen showing the footage's
        ground (the grey 0x404848 of make_footage.py); exit 1 when no tile shows it
    counting_probe.py walkers SHOT.rgb x0 y0 x1 y1
        how many pixels of the box are a walker's saturated colour (the overlay's
        green, the ground and the user interface are far less saturated)
    counting_probe.py marks SHOT.rgb x0 y0 x1 y1 SKIP0 SKIP1
        how many pixels of the box, outside the columns SKIP0..SKIP1 (the counting
        line and its arrow), have the overlay's green: the detection boxes
    counting_probe.py black RGB W H
        the box "x0 y0 x1 y1" (x1, y1 exclusive) of the pure black pixels of a W x H
        rgb24 picture and their number; exit 1 when there are none
"""
import sys

SW, SH = 1280, 800
GROUND = (0x40, 0x48, 0x48)
MARK = (53, 225, 170)


def load(path):
    return open(path, "rb").read()


def px(data, x, y, width=SW):
    i = (y * width + x) * 3
    return data[i], data[i + 1], data[i + 2]


def near(p, c, tol):
    return abs(p[0] - c[0]) + abs(p[1] - c[1]) + abs(p[2] - c[2]) < tol


def longest_run(values):
    """(first, last + 1) of the longest run of consecutive integers."""
    best, start = (0, 0), None
    for i, v in enumerate(values):
        if i == 0 or v != values[i - 1] + 1:
            start = v
        if v + 1 - start > best[1] - best[0]:
            best = (start, v + 1)
    return best


def video(shot):
    # The longest run of rows, then of columns within them, where most pixels are the
    # noisy ground (the grid's grey lines match it too, one pixel wide).
    rows = [y for y in range(SH) if sum(1 for x in range(0, SW, 2) if near(px(shot, x, y), GROUND, 30)) >= 80]
    y0, y1 = longest_run(rows)
    if y1 - y0 < 60:
        return None
    cols = [x for x in range(SW) if sum(1 for y in range(y0, y1, 2) if near(px(shot, x, y), GROUND, 30))
            >= (y1 - y0) // 4]
    x0, x1 = longest_run(cols)
    if x1 - x0 < 100:
        return None
    return x0, y0, x1, y1


def saturated(p):
    return max(p) - min(p) >= 140 and not near(p, MARK, 60)


def main():
    cmd = sys.argv[1]
    if cmd == "black":
        data = load(sys.argv[2])
        w, h = int(sys.argv[3]), int(sys.argv[4])
        xs, ys, n = [], [], 0
        for y in range(h):
            for x in range(w):
                if px(data, x, y, w) == (0, 0, 0):
                    xs.append(x)
                    ys.append(y)
                    n += 1
        if not n:
            sys.exit(1)
        print(min(xs), min(ys), max(xs) + 1, max(ys) + 1, n)
        return
    shot = load(sys.argv[2])
    if cmd == "video":
        box = video(shot)
        if box is None:
            sys.exit(1)
        print(*box)
    elif cmd == "walkers":
        x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
        print(sum(1 for y in range(y0, y1) for x in range(x0, x1) if saturated(px(shot, x, y))))
    elif cmd == "marks":
        x0, y0, x1, y1, s0, s1 = (int(v) for v in sys.argv[3:9])
        print(sum(1 for y in range(y0, y1) for x in range(x0, x1)
                  if not s0 <= x <= s1 and near(px(shot, x, y), MARK, 60)))
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
