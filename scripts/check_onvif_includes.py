#!/usr/bin/env python3
"""Checks the include rules of the ONVIF layer's folders.

    model/         the records and shared readers: includes only base/ and itself
    core/          the operation table, envelope, transport: adds model/
    services/<s>/  one service: adds core/; another service only through the
                   pairs allowed below (a service whose operations build on another's)
    events/, discovery/, device_state/ and the layer's top files sit above them all

and, for the whole layer, that nothing under onvif/ includes a higher layer.
Usage: check_onvif_includes.py [ROOT] (the repository root, by default this
script's parent). Prints one line per broken rule and exits 1 when there is one.
"""
import os
import re
import sys

# (service, the service it may include), where one service's operations build
# on another's records, writers or readers.
ALLOWED_SERVICE_PAIRS = {
    ("media2", "media"),       # the Media records and builders
    ("analytics", "media"),    # the Media configuration writers
    ("recording", "ptz"),      # the PTZ vector of the position filter
    ("search", "recording"),   # scopes, filters and recording readers
    ("search", "events"),      # event filters and notification messages
    ("replay", "media"),       # the stream setup
    ("receiver", "media"),     # the stream setup
    ("deviceio", "device"),    # the relay output settings reader
}

LOWER_LAYERS = ("base/", "onvif/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def area_of(path):
    """The area of a path relative to the repository root: 'model', 'core',
    'services/<name>', 'events', ... or None outside onvif/."""
    parts = path.split("/")
    if not parts or parts[0] != "onvif":
        return None
    if len(parts) == 2:
        return "top"
    if parts[1] == "services":
        return "services/" + parts[2] if len(parts) > 3 else "services"
    return parts[1]


def allowed(src, dst_path):
    if dst_path.startswith("base/"):
        return True
    if not dst_path.startswith("onvif/"):
        return False  # a higher layer, or a path outside the kit
    dst = area_of(dst_path)
    if src == dst:
        return True
    if src == "model":
        return False
    if src == "core":
        return dst == "model"
    if src.startswith("services/"):
        if dst in ("model", "core"):
            return True
        if dst.startswith("services/"):
            return (src[9:], dst[9:]) in ALLOWED_SERVICE_PAIRS
        return False
    # events, discovery, device_state and the top files sit above the rest.
    return True


def check(root):
    problems = []
    onvif_root = os.path.join(root, "onvif")
    for folder, _dirs, files in os.walk(onvif_root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".def")):
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            src = area_of(rel)
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                target = m.group(1)
                if "/" not in target:
                    continue  # a file beside it
                if not allowed(src, target):
                    line = text.count("\n", 0, m.start()) + 1
                    problems.append(f"{rel}:{line}: {src} may not include {target}")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not os.path.isdir(os.path.join(root, "onvif")):
        print(f"check_onvif_includes: no onvif/ folder under {root}", file=sys.stderr)
        return 2
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"check_onvif_includes: {len(problems)} include(s) break the layer rules", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
