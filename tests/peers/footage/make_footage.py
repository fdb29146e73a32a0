#!/usr/bin/python3
"""Footage with a known count: coloured walkers crossing a noisy ground.

Writes OUT (H.264 in MP4, a key picture each second) and beside it
  OUT.detections  one line per frame, the truth boxes in vx-analyze's
                  --detections format: MS<TAB>CLASS<TAB>SCORE<TAB>L<TAB>T<TAB>R<TAB>B
                  (fractions of the picture; a line holding only MS is an empty frame)
  OUT.truth.json  size, rate, frames, walkers, and the expected counts of the
                  named lines and zones below

The first frame is always empty (the contrast counter's reference). A walker is a
rectangle that appears at its start time, whole, at the picture's left (direction +1)
or right (-1) edge, moves along its row at its speed and, with a turning point, walks
back from there; it leaves the picture at once when its box would reach past an edge
(boxes are never cut by the picture's edges, which would move their centres unlike a
walker's). The expected counts follow each walker's box centre frame by frame with
the counters' rules (a band of 0.015 around a line or a zone's edges; a zone change
needs two consecutive frames).

  make_footage.py OUT [--size WxH] [--fps N] [--seconds S] [--seed N]
                      [--drop FRACTION] [--jitter FRACTION]

--drop and --jitter write a second detections file, OUT.noisy.detections: that share
of the boxes dropped (never two frames in a row for one walker, never its first or
last two frames) and each edge moved by up to that fraction of the box size.
Uses the standard library and the ffmpeg command.
"""

import argparse
import json
import math
import random
import subprocess
import sys

# Size as fractions of the picture height (so a 5:4 picture keeps the walkers'
# shape), colour, start time (s), speed (fractions of the width per second), row
# (centre, fraction of the height), direction, turning point (fraction of the width).
WALKERS = [
    # w     h     colour     start speed row   dir turn
    (0.12, 0.14, '0xF04030', 0.2, 0.30, 0.20, +1, None),  # crosses: OUT
    (0.12, 0.14, '0x40F060', 0.6, 0.26, 0.42, -1, None),  # crosses: IN
    (0.12, 0.14, '0xF0E040', 1.2, 0.34, 0.64, +1, None),  # crosses: OUT
    (0.12, 0.14, '0x40E0F0', 1.6, 0.30, 0.84, -1, 0.70),  # turns before the line
    (0.12, 0.14, '0xF040F0', 2.0, 0.32, 0.20, +1, 0.72),  # crosses, turns, crosses back: OUT, IN
]

# Counting areas of the truth: name -> (x1, y1, x2, y2) for a line, (l, t, r, b) for a zone.
LINES = {'centre': (0.5, 0.05, 0.5, 0.95)}
ZONES = {'right': (0.56, 0.08, 0.80, 0.94)}
BAND = 0.015


def walker_x(walker, t, width, height):
    """Left edge in pixels at time t (None before the start)."""
    w, _, _, start, speed, _, direction, turn = walker
    if t < start:
        return None
    box_w = round(w * height)
    travelled = (t - start) * speed * width
    first = 0 if direction > 0 else width - box_w
    if turn is None:
        return first + direction * travelled
    turn_left = turn * width - box_w / 2
    to_turn = abs(turn_left - first)
    if travelled <= to_turn:
        return first + direction * travelled
    return turn_left - direction * (travelled - to_turn)


def overlay_expression(walker, width, height):
    """The same position as walker_x, as an overlay x expression of t, on even pixels."""
    w, _, _, start, speed, _, direction, turn = walker
    box_w = round(w * height)
    v = speed * width
    first = 0 if direction > 0 else width - box_w
    moved = f'(t-{start})*{v}'
    if turn is None:
        x = f'{first}+{direction}*{moved}'
    else:
        turn_left = turn * width - box_w / 2
        to_turn = abs(turn_left - first)
        x = (f'if(lte({moved},{to_turn}),{first}+{direction}*{moved},'
             f'{turn_left}-{direction}*({moved}-{to_turn}))')
    return f'2*floor(({x})/2)'


def pixel_left(walker, t, width, height):
    x = walker_x(walker, t, width, height)
    return None if x is None else 2 * math.floor(x / 2)


def last_frame(walker, fps, frames, width, height):
    """The last frame in which the walker is whole in the picture (-1: never)."""
    box_w = round(walker[0] * height)
    last = -1
    for n in range(frames):
        left = pixel_left(walker, n / fps, width, height)
        if left is None:
            continue
        if left < 0 or left + box_w > width:
            if last >= 0:
                break
            continue
        last = n
    return last


def box(walker, n, fps, last, width, height):
    """The box of frame n as fractions, or None when the walker is not in the picture."""
    left = pixel_left(walker, n / fps, width, height)
    if left is None or n > last:
        return None
    w, h, _, _, _, row, _, _ = walker
    box_w, box_h = round(w * height), round(h * height)
    top = round(row * height - box_h / 2)
    return (left / width, top / height, (left + box_w) / width, (top + box_h) / height)


def line_counts(centres, line):
    """IN/OUT of one line over per-walker centre paths (lists of (x, y) or None)."""
    x1, y1, x2, y2 = line
    dx, dy = x2 - x1, y2 - y1
    length = math.hypot(dx, dy)
    counts = {'in': 0, 'out': 0}
    for path in centres:
        confirmed, crossed, last = 0, 0, None
        for p in path:
            if p is None:
                continue
            d = (dx * (p[1] - y1) - (p[0] - x1) * dy) / length
            if last is not None and d != 0 and (last[2] > 0) != (d > 0) and last[2] != 0:
                c = last[2] / (last[2] - d)
                qx, qy = last[0] + c * (p[0] - last[0]), last[1] + c * (p[1] - last[1])
                u = ((qx - x1) * dx + (qy - y1) * dy) / length ** 2
                crossed = (1 if d > 0 else -1) if 0 <= u <= 1 else 0
            last = (p[0], p[1], d)
            a = 1 if d > BAND else -1 if d < -BAND else 0
            if a:
                if confirmed and a != confirmed and crossed == a:
                    counts['in' if a > 0 else 'out'] += 1
                confirmed, crossed = a, 0
    return counts


def zone_counts(centres, zone):
    l, t, r, b = zone
    counts = {'entry': 0, 'exit': 0}
    for path in centres:
        state, previous = 0, None
        for p in path:
            if p is None:
                previous = None
                continue
            x, y = p
            if l + BAND < x < r - BAND and t + BAND < y < b - BAND:
                c = 1
            elif x < l - BAND or x > r + BAND or y < t - BAND or y > b + BAND:
                c = 2
            else:
                c = 0
            if c and c != state and previous == c:
                if state:
                    counts['entry' if c == 1 else 'exit'] += 1
                state = c
            previous = c
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('out')
    parser.add_argument('--size', default='640x360')
    parser.add_argument('--fps', type=int, default=25)
    parser.add_argument('--seconds', type=float, default=6.0)
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--drop', type=float, default=0.0)
    parser.add_argument('--jitter', type=float, default=0.0)
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split('x'))
    fps = args.fps
    frames = int(round(args.seconds * fps))

    lasts = [last_frame(walker, fps, frames, width, height) for walker in WALKERS]
    graph = [f'color=c=0x404848:s={width}x{height}:r={fps}:d={args.seconds},'
             f'noise=alls=6:allf=t,format=yuv420p[g0]']
    for i, walker in enumerate(WALKERS):
        w, h, colour, start, _, row, _, _ = walker
        box_w, box_h = round(w * height), round(h * height)
        top = round(row * height - box_h / 2)
        graph.append(f'color=c={colour}:s={box_w}x{box_h}:r={fps}:d={args.seconds},format=yuv420p[w{i}]')
        graph.append(f'[g{i}][w{i}]overlay=eval=frame:x=\'{overlay_expression(walker, width, height)}\':'
                     f'y={top}:enable=\'between(t,{start},{(lasts[i] + 0.5) / fps})\'[g{i + 1}]')
    command = ['ffmpeg', '-loglevel', 'error', '-y', '-filter_complex', ';'.join(graph), '-map', f'[g{len(WALKERS)}]',
               '-frames:v', str(frames), '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '18', '-bf', '0',
               '-g', str(fps), '-keyint_min', str(fps), '-pix_fmt', 'yuv420p', '-movflags', '+faststart', args.out]
    subprocess.run(command, check=True)

    boxes = [[box(walker, n, fps, lasts[i], width, height) for i, walker in enumerate(WALKERS)]
             for n in range(frames)]
    if any(boxes[0]):
        sys.exit('make_footage: the first frame must be empty')
    centres = [[None if f[i] is None else ((f[i][0] + f[i][2]) / 2, (f[i][1] + f[i][3]) / 2) for f in boxes]
               for i in range(len(WALKERS))]

    def write_detections(path, frame_boxes):
        with open(path, 'w') as out:
            for n, row in enumerate(frame_boxes):
                ms = n * 1000 // fps
                line = [str(ms)]
                fields = []
                for b in row:
                    if b is not None:
                        fields.append('\t'.join([str(ms), '0', '0.900'] + [f'{v:.5f}' for v in b]))
                out.write('\n'.join(fields) + '\n' if fields else '\t'.join(line) + '\n')

    write_detections(args.out + '.detections', boxes)
    if args.drop or args.jitter:
        rng = random.Random(args.seed)
        noisy = []
        dropped_last = [False] * len(WALKERS)
        for n, row in enumerate(boxes):
            out_row = []
            for i, b in enumerate(row):
                if b is None:
                    out_row.append(None)
                    dropped_last[i] = False
                    continue
                path = centres[i]
                seen_before = sum(1 for p in path[:n] if p is not None)
                seen_after = sum(1 for p in path[n + 1:] if p is not None)
                if (not dropped_last[i] and seen_before >= 2 and seen_after >= 2 and rng.random() < args.drop):
                    out_row.append(None)
                    dropped_last[i] = True
                    continue
                dropped_last[i] = False
                bw, bh = b[2] - b[0], b[3] - b[1]
                j = [rng.uniform(-args.jitter, args.jitter) for _ in range(4)]
                out_row.append((min(max(b[0] + j[0] * bw, 0.0), 1.0), min(max(b[1] + j[1] * bh, 0.0), 1.0),
                                min(max(b[2] + j[2] * bw, 0.0), 1.0), min(max(b[3] + j[3] * bh, 0.0), 1.0)))
            noisy.append(out_row)
        write_detections(args.out + '.noisy.detections', noisy)

    truth = {
        'size': [width, height], 'fps': fps, 'frames': frames, 'walkers': len(WALKERS),
        'lines': {name: {'line': list(line), **line_counts(centres, line)} for name, line in LINES.items()},
        'zones': {name: {'zone': list(zone), **zone_counts(centres, zone)} for name, zone in ZONES.items()},
    }
    with open(args.out + '.truth.json', 'w') as out:
        json.dump(truth, out, indent=1)
        out.write('\n')


if __name__ == '__main__':
    main()
