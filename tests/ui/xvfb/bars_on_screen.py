"""Checks that a screenshot shows the colour bars a reference picture holds.

    bars_on_screen.py REF.rgb SHOT.rgb WHAT

REF.rgb: one 640x360 picture as ffmpeg decodes the stream (rgb24); SHOT.rgb: the
1280x800 screen (rgb24). Looks for the centres of the bars white to magenta, 100
rows down, and exits 1 ("WHAT does not show the decoded bars") unless each colour
covers at least 200 of the sampled screen pixels.
"""
import sys

ref = open(sys.argv[1], "rb").read()
shot = open(sys.argv[2], "rb").read()
what = sys.argv[3]
RW, RH, SW, SH = 640, 360, 1280, 800


def rpx(x, y):
    i = (y * RW + x) * 3
    return ref[i:i + 3]


bars = [tuple(rpx(b * RW // 7 + RW // 14, 100)) for b in range(1, 6)]
counts = [0] * len(bars)
for y in range(0, SH, 2):
    row = shot[y * SW * 3:(y + 1) * SW * 3]
    for x in range(0, SW, 2):
        p = row[x * 3:x * 3 + 3]
        for k, c in enumerate(bars):
            if abs(p[0] - c[0]) + abs(p[1] - c[1]) + abs(p[2] - c[2]) < 36:
                counts[k] += 1
print("bar colours", bars, "found", counts)
if not all(n >= 200 for n in counts):
    print(what, "does not show the decoded bars")
    sys.exit(1)
