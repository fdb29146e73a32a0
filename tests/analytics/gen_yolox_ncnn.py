#!/usr/bin/env python3
"""Writes a seeded ncnn graph shaped like a small YOLOX (focus, convolutions, a
three-level feature pyramid and the raw head of anchors x (classes + 5)) with its
weights, a model.json beside them and a summary the tests check the reader against.

Weights are drawn as half floats, so the float32 and the half-float variants of one
seed hold exactly the same values.

    gen_yolox_ncnn.py --out DIR [--seed N] [--size 64] [--classes 3] [--half]
"""
import argparse
import json
import os
import random
import struct

FLOAT_FLAG = 0
HALF_FLAG = 0x01306B47


class Graph:
    def __init__(self, rng, half):
        self.rng = rng
        self.half = half
        self.lines = []
        self.blobs = set()
        self.weights = bytearray()
        self.weight_sum = 0.0
        self.weight_count = 0

    def layer(self, kind, name, bottoms, tops, params=""):
        self.blobs.update(tops)
        text = f"{kind:<24} {name:<16} {len(bottoms)} {len(tops)} {' '.join(bottoms + tops)}"
        self.lines.append(text + (" " + params if params else ""))
        return tops[0] if len(tops) == 1 else tops

    def values(self, count, scale):
        out = []
        for _ in range(count):
            v = self.rng.uniform(-scale, scale)
            out.append(struct.unpack("<e", struct.pack("<e", v))[0])
        self.weight_sum += sum(out)
        self.weight_count += count
        return out

    def typed_array(self, count, scale):
        values = self.values(count, scale)
        if self.half:
            data = struct.pack("<I", HALF_FLAG) + struct.pack(f"<{count}e", *values)
            data += b"\0" * (-len(data) % 4)
        else:
            data = struct.pack("<I", FLOAT_FLAG) + struct.pack(f"<{count}f", *values)
        self.weights += data

    def raw_array(self, count, scale):
        self.weights += struct.pack(f"<{count}f", *self.values(count, scale))

    def conv(self, name, bottom, inputs, outputs, kernel=1, stride=1, act=0, group=1, extra=""):
        count = outputs * (inputs // group) * kernel * kernel
        kind = "ConvolutionDepthWise" if group > 1 else "Convolution"
        params = f"0={outputs} 1={kernel} 3={stride} 4={kernel // 2} 5=1 6={count}"
        if group > 1:
            params += f" 7={group}"
        if act:
            params += f" 9={act}"
        if extra:
            params += " " + extra
        top = self.layer(kind, name, [bottom], [name + "_out"], params)
        # About one over the fan-in keeps the activations near the input's size.
        self.typed_array(count, 1.5 / ((inputs // group) * kernel * kernel))
        self.raw_array(outputs, 0.1)
        return top

    def text(self):
        return "7767517\n%d %d\n%s\n" % (len(self.lines), len(self.blobs), "\n".join(self.lines))


def build(size, classes, seed, half):
    g = Graph(random.Random(seed), half)
    ch = 21  # odd, so half-float arrays need their padding
    x = g.layer("Input", "images", [], ["images"], f"0={size} 1={size} 2=3")
    x = g.layer("YoloV5Focus", "focus", [x], ["focus_out"])
    x = g.conv("stem", x, 12, 16, kernel=3, act=1)
    x = g.conv("down1", x, 16, 16, kernel=3, stride=2)
    x = g.layer("Swish", "act1", [x], ["act1_out"])
    x = g.conv("down2", x, 16, ch, kernel=3, stride=2)
    x = g.layer("Swish", "act2", [x], ["act2_out"])
    p3 = g.layer("Split", "split3", [x], ["p3_a", "p3_b", "p3_c", "p3_down"])
    x = g.conv("dw4", p3[3], ch, ch, kernel=3, stride=2, group=ch)
    x = g.conv("pw4", x, ch, ch, act=2, extra="-23310=1,0.1")
    p4 = g.layer("Split", "split4", [x], ["p4_fuse", "p4_down"])
    x = g.layer("Pooling", "pool5", [p4[1]], ["pool5_out"], "0=0 1=2 2=2")
    bias = g.layer("MemoryData", "bias5", [], ["bias5_out"], f"0={size // 32} 1={size // 32} 2={ch}")
    g.raw_array((size // 32) * (size // 32) * ch, 0.2)
    x = g.layer("BinaryOp", "add5", [x, bias], ["add5_out"], "0=0")
    x = g.layer("BinaryOp", "half5", [x], ["half5_out"], "0=2 1=1 2=0.5")
    p5 = g.layer("Split", "split5", [x], ["p5_a", "p5_b", "p5_c", "p5_up"])
    up = g.layer("Interp", "up5", [p5[3]], ["up5_out"], "0=1 1=2.0 2=2.0")
    x = g.layer("BinaryOp", "fuse4", [p4[0], up], ["fuse4_out"], "0=0")
    p4 = g.layer("Split", "split4f", [x], ["p4_a", "p4_b", "p4_c"])
    flats = []
    for level, branches in (("3", p3), ("4", p4), ("5", p5)):
        reg = g.conv("reg" + level, branches[0], ch, 4)
        obj = g.conv("obj" + level, branches[1], ch, 1)
        obj = g.layer("Sigmoid", "objs" + level, [obj], ["objs" + level + "_out"])
        cls = g.conv("cls" + level, branches[2], ch, classes)
        cls = g.layer("Sigmoid", "clss" + level, [cls], ["clss" + level + "_out"])
        cat = g.layer("Concat", "cat" + level, [reg, obj, cls], ["cat" + level + "_out"], "0=0")
        flats.append(g.layer("Reshape", "flat" + level, [cat], ["flat" + level + "_out"], f"0=-1 1={classes + 5}"))
    x = g.layer("Concat", "heads", flats, ["heads_out"], "0=1")
    g.layer("Permute", "rows", [x], ["output"], "0=1")
    anchors = sum((size // s) ** 2 for s in (8, 16, 32))
    summary = {"layers": len(g.lines), "blobs": len(g.blobs), "output_w": classes + 5, "output_h": anchors,
               "weight_sum": g.weight_sum, "weight_count": g.weight_count}
    return g.text(), bytes(g.weights), summary


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--size", type=int, default=64)
    parser.add_argument("--classes", type=int, default=3)
    parser.add_argument("--half", action="store_true")
    args = parser.parse_args()
    param, weights, summary = build(args.size, args.classes, args.seed, args.half)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "yolox.param"), "w") as f:
        f.write(param)
    with open(os.path.join(args.out, "yolox.bin"), "wb") as f:
        f.write(weights)
    with open(os.path.join(args.out, "summary.json"), "w") as f:
        json.dump(summary, f)
    manifest = {"schema": 1, "format": "yolox-raw-ncnn", "purpose": "generated", "param": "yolox.param",
                "weights": "yolox.bin", "input_blob": "images", "output_blob": "output",
                "input_width": args.size, "input_height": args.size, "classes": args.classes}
    with open(os.path.join(args.out, "model.json"), "w") as f:
        json.dump(manifest, f, indent=1)


if __name__ == "__main__":
    main()
