"""Questions about a 1280x800 rgb24 screenshot, for the camera-controls Xvfb check.

    screen_probe.py SHOT.rgb bars REF.rgb        prints the centre "x y" of the colour bars
    screen_probe.py SHOT.rgb changed BEFORE.rgb X Y W H
                                                 exit 0 when a tenth of that box changed
    screen_probe.py SHOT.rgb tabs                prints "x y x y": the centres of the
                                                 panel's selected tab and of the tab beside it
    screen_probe.py SHOT.rgb menu-last X Y      prints "x y" of the last entry of a menu
                                                 opened at X Y
    screen_probe.py SHOT.rgb panel-column        exit 0 when the right 304 columns show
                                                 the panel's background

REF.rgb is one 640x360 picture as ffmpeg decodes the stream. Colours are the
camera-controls panel's own (its style sheet): background #19212C, selected tab
#2E3B4D. Exits 1 with the reason when the answer is no.
"""
import sys

W, H = 1280, 800
shot = open(sys.argv[1], "rb").read()


PANEL = (0x19, 0x21, 0x2C)
SELECTED = (0x2E, 0x3B, 0x4D)


def px(data, x, y, width=W):
    i = (y * width + x) * 3
    return data[i:i + 3]


def near(p, c, tolerance=6):
    return abs(p[0] - c[0]) + abs(p[1] - c[1]) + abs(p[2] - c[2]) <= tolerance


def no(reason):
    print(reason)
    sys.exit(1)


def bars(ref_path):
    ref = open(ref_path, "rb").read()
    colours = [tuple(px(ref, b * 640 // 7 + 640 // 14, 100, 640)) for b in range(1, 6)]
    xs, ys = [], []
    for y in range(0, H, 2):
        for x in range(0, W, 2):
            p = px(shot, x, y)
            if any(near(p, c, 36) for c in colours):
                xs.append(x)
                ys.append(y)
    if len(xs) < 1000:
        no("no colour bars on screen")
    xs.sort()
    ys.sort()
    print(xs[len(xs) // 2], ys[len(ys) // 2])


def changed(before_path, x0, y0, w, h):
    before = open(before_path, "rb").read()
    boxed = [(x, y) for y in range(y0, min(H, y0 + h)) for x in range(x0, min(W, x0 + w))]
    moved = sum(1 for x, y in boxed if not near(px(shot, x, y), px(before, x, y), 30))
    print("changed pixels:", moved, "of", len(boxed))
    if moved * 10 < len(boxed):
        no("the screen did not change there")


def runs(colour, min_len=24):
    """Horizontal runs of the colour: (y, x_start, x_end)."""
    found = []
    for y in range(H):
        start = None
        for x in range(W + 1):
            inside = x < W and near(px(shot, x, y), colour)
            if inside and start is None:
                start = x
            elif not inside and start is not None:
                if x - start >= min_len:
                    found.append((y, start, x))
                start = None
    return found


def uniform_run(y, x, step):
    """The uniform run met going from x in direction step (within 12 px): its centre x."""
    for gap in range(1, 13):
        first = x + step * gap
        if not 0 <= first < W:
            return None
        colour = px(shot, first, y)
        if near(colour, PANEL) or near(colour, SELECTED):
            continue
        last = first
        while 0 <= last + step < W and near(px(shot, last + step, y), colour):
            last += step
        if abs(last - first) >= 24:
            return (first + last) // 2
    return None


def tabs():
    # The selected tab is the panel's own colour; the other one is drawn by the
    # style (a uniform run beside it, on either side).
    found = []
    for y, a, b in runs(SELECTED):
        other = uniform_run(y, b - 1, 1)
        if other is None:
            other = uniform_run(y, a, -1)
        if other is not None:
            found.append(((a + b) // 2, y, other))
    if not found:
        no("no tab bar with a selected and another tab")
    x, y, other = found[len(found) // 2]  # the middle row of the tab bar
    print(x, y, other, y)


def menu_last(x0, y0):
    """A menu opened at (x0, y0): the point of its last entry (its lowest row of the
    background colour found just inside its top left corner)."""
    x = x0 + 12
    ground = px(shot, x, y0 + 4)
    y = y0 + 4
    while y + 1 < H and near(px(shot, x, y + 1), ground, 12):
        y += 1
    if y - y0 < 60:
        no("no menu below the click")
    print(x0 + 80, y - 14)


def panel_column():
    area = [(x, y) for y in range(40, H - 40, 4) for x in range(W - 300, W - 4, 4)]
    ground = sum(1 for x, y in area if near(px(shot, x, y), (0x19, 0x21, 0x2C), 10))
    print("panel background:", ground, "of", len(area))
    if ground * 5 < len(area) * 2:
        no("no panel in the right column")


command = sys.argv[2]
if command == "bars":
    bars(sys.argv[3])
elif command == "changed":
    changed(sys.argv[3], *[int(v) for v in sys.argv[4:8]])
elif command == "tabs":
    tabs()
elif command == "menu-last":
    menu_last(int(sys.argv[3]), int(sys.argv[4]))
elif command == "panel-column":
    panel_column()
else:
    no("unknown question " + command)
