#!/bin/sh
# The Local Playback window on a real X display (Xvfb): recordings with a
# selection, a playing preview and an export in progress, drawn in the console's
# style sheet, and the window in Chinese. The screenshots are kept.
#   archive_xvfb_test.sh <vx_ui_tests> <folder for the screenshots> [display]
# Exits 77 (skipped) without Xvfb.
set -eu
tests=$1
out=$2
display=${3:-:147}
command -v Xvfb >/dev/null 2>&1 || { echo "skipped: Xvfb is not installed"; exit 77; }
command -v xdpyinfo >/dev/null 2>&1 || command -v xdotool >/dev/null 2>&1 || { echo "skipped: no X client to wait with"; exit 77; }
mkdir -p "$out"
work=$(mktemp -d)
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
ready() {
  if command -v xdpyinfo >/dev/null 2>&1; then DISPLAY=$display xdpyinfo >/dev/null 2>&1; else DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1; fi
}
i=0
until ready; do
  i=$((i + 1)); [ "$i" -lt 150 ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  sleep 0.2
done
# The X client libraries and the GL drivers they load keep allocations for the
# process's life; the offscreen run of the same test checks for leaks.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" DISPLAY=$display VX_TEST_QPA_PLATFORM=xcb VX_SHOTS_DIR="$out" \
  "$tests" --gtest_filter='ArchiveTimeline.WorkingStatesOnScreen:ChineseLocalPlayback.*'
for shot in archive-timeline-selection archive-timeline-playing archive-timeline-exporting archive-timeline-zh; do
  [ -s "$out/$shot.png" ] || { echo "FAIL: $shot.png was not written"; exit 1; }
done
echo "screenshots in $out"
