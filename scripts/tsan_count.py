#!/usr/bin/env python3
"""Counts the distinct ThreadSanitizer reports in a folder of TSan logs.

Run by scripts/tsan.sh on build-tsan/tsan-logs (one tsan.<pid> file per process).
Two reports are the same when they are of the same kind and the first frame inside
the project's sources of each of their two stacks (the access and the previous
access, or the two lock orders) is the same function in the same file; the order
of the two stacks does not matter. A report with no project frame is keyed by the
top frames it has. Prints each distinct report with how often it was seen, then
the totals.

    scripts/tsan_count.py build-tsan/tsan-logs [--top N] [--quiet]
"""
import argparse
import os
import re
import sys
from collections import Counter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SEPARATOR = "=================="
WARNING = re.compile(r"WARNING: ThreadSanitizer: (.+?)\s*(\(pid=\d+\))?$")
FRAME = re.compile(r"^\s+#(\d+) (.*?) (\S*/\S+?)(?::\d+)* \((\S+)\+0x[0-9a-f]+\)$")
FRAME_NO_FILE = re.compile(r"^\s+#(\d+) (.*?) \((\S+)\+0x[0-9a-f]+\)$")


def project_file(path):
    if os.path.isabs(path):
        path = os.path.normpath(path)
        if not path.startswith(ROOT + os.sep):
            return None
        rel = os.path.relpath(path, ROOT)
    else:
        # Sources are named from the build folder ("../media/rtsp/x.cpp").
        rel = os.path.normpath(path)
        while rel.startswith(".." + os.sep):
            rel = rel[3:]
        if not os.path.isfile(os.path.join(ROOT, rel)):
            return None
    if rel.startswith("build"):
        return None  # generated sources (moc, uic) stand in for Qt's code
    return rel


# Where a report's own stacks end: what follows (the block's place, where a mutex or a
# thread was made) does not name it.
TRAILER = re.compile(r"^  (Location is |Thread T\d+ |Mutex M\d+ .*(created at|already destroyed))")
NOT_RESTORED = "[failed to restore the stack]"


def parse_stacks(lines):
    """The frames of each stack of a report, as (function, file) pairs. A stack TSan
    could not restore is one frame NOT_RESTORED, so that the stack where the thread was
    made does not stand in for it."""
    stacks = []
    current = None
    for line in lines:
        if TRAILER.match(line):
            break
        if line.strip() == NOT_RESTORED:
            stacks.append([(NOT_RESTORED, "")])
            current = None
            continue
        m = FRAME.match(line) or FRAME_NO_FILE.match(line)
        if not m:
            current = None
            continue
        if current is None:
            current = []
            stacks.append(current)
        current.append((m.group(2), m.group(3)))
    return stacks


def side_key(stack):
    if stack[0][0] == NOT_RESTORED:
        return "stack not restored"
    for function, path in stack:
        rel = project_file(path)
        if rel is not None:
            return "%s (%s)" % (function, rel)
    top = stack[:2]
    return "no project frame: " + " < ".join("%s (%s)" % (f, os.path.basename(p)) for f, p in top)


def report_key(kind, lines):
    # The first two stacks are the report's two sides.
    stacks = parse_stacks(lines)[:2]
    sides = sorted(side_key(s) for s in stacks if s)
    return kind + " | " + " <-> ".join(sides)


def reports_of(text):
    """(kind, lines) of each report in one log file."""
    block = None
    kind = None
    for line in text.splitlines():
        m = WARNING.search(line)
        if m:
            block = []
            kind = m.group(1).strip()
            continue
        if block is None:
            continue
        if line.startswith(SEPARATOR) or line.startswith("SUMMARY: ThreadSanitizer"):
            yield kind, block
            block = None
            continue
        block.append(line)
    if block is not None:
        yield kind, block


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--top", type=int, default=0, help="list only the N most frequent reports")
    parser.add_argument("--quiet", action="store_true", help="print the totals only")
    args = parser.parse_args()
    if not os.path.isdir(args.folder):
        print("no TSan logs in %s" % args.folder, file=sys.stderr)
        return 2
    seen = Counter()
    files = 0
    for name in sorted(os.listdir(args.folder)):
        path = os.path.join(args.folder, name)
        if not os.path.isfile(path):
            continue
        files += 1
        with open(path, errors="replace") as f:
            for kind, lines in reports_of(f.read()):
                seen[report_key(kind, lines)] += 1
    if not args.quiet:
        listed = seen.most_common(args.top or None)
        for key, count in listed:
            print("%6d  %s" % (count, key))
    ours = [key for key in seen if not all(side.startswith(("no project frame", "stack not restored"))
                                           for side in key.split(" | ", 1)[1].split(" <-> "))]
    print("TSan: %d distinct reports (%d in all) in %d log files; %d with frames of ours (%d in all), "
          "%d in libraries only" % (len(seen), sum(seen.values()), files, len(ours),
                                    sum(seen[key] for key in ours), len(seen) - len(ours)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
