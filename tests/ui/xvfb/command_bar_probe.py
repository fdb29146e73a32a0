"""Finds a button of the main window's command bar on a 1280x800 screenshot (rgb24).

    command_bar_probe.py SHOT.rgb X Y WIDTH N

X Y WIDTH: the main window's origin and width. The bar's buttons are flat text on
the bar; the texts of a row 8..28 px below the window's top are grouped into runs of
columns with ink, a gap of 16 px or more ending a run (the space inside a text and
the arrow beside a menu's name are narrower). Prints the centre "x y" of the N-th
run from the right (1: Help, 2: Settings, 3: Vextora Connect, whatever the
language); exit 1 when the bar has fewer runs.
"""
import sys
from collections import Counter

SW = 1280
data = open(sys.argv[1], "rb").read()
x0, y0, width, n = (int(a) for a in sys.argv[2:6])
top, bottom = y0 + 8, y0 + 28


def px(x, y):
    i = (y * SW + x) * 3
    return data[i:i + 3]


ground = Counter(px(x, y) for x in range(x0, x0 + width, 3) for y in (top, bottom)).most_common(1)[0][0]


def ink(x):
    return any(sum(abs(a - b) for a, b in zip(px(x, y), ground)) > 90 for y in range(top, bottom))


# Columns of the bare screen (black) right of a window that narrowed since its
# geometry was read are not the bar.
right = x0 + width - 2
while right > x0 and all(px(right, y) == b"\0\0\0" for y in range(top, bottom)):
    right -= 1

runs = []
end = None
gap = 0
for x in range(right, x0, -1):
    if ink(x):
        if end is None:
            end = x
        start = x
        gap = 0
    elif end is not None:
        gap += 1
        if gap >= 16:
            runs.append((start, end))
            end = None
            if len(runs) == n:
                break
if end is not None and len(runs) < n:
    runs.append((start, end))
if len(runs) < n:
    print("the command bar shows", len(runs), "buttons on its right, not", n)
    sys.exit(1)
start, end = runs[n - 1]
print((start + end) // 2, y0 + 18)
