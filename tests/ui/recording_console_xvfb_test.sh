#!/bin/sh
# The local recording console under Xvfb, with the set-up of the live road (a
# private network namespace, the RTSP server and the two-channel simulator on
# fixed ports, private home and XDG folders): vx_recording_console_check plays each
# channel on two of four tiles, clicks Record all on the REC strip, shows the strip
# wide and narrow with its menu open, the Local recordings dialog with the four
# tiles recording and the volume, the first-run FIFO offer kept off, and after Stop
# REC the deletion box, cancelled. The screenshots (recording-console-*.png) are kept.
#   recording_console_xvfb_test.sh <source folder> <vx_recording_console_check> <folder for the screenshots>
# Exits 77 (skipped) without root or without the tools.
set -eu
src=$1
check=$2
out=$3
. "$(dirname "$0")/xvfb/needs.sh"
xvfb_needs Xvfb xdotool unshare ip
mkdir -p "$out"
cd "$src"
exec unshare -n /bin/sh -s "$check" "$out" <<'INNER'
set -eu
check=$1
out=$2
exe=$check
. tests/ui/xvfb/road_env.sh

road_start_peers
road_start_xvfb 100
road_wait_peers

mkdir -p "$work/bin"
# The check runs from a folder of its own: a "record" folder beside the build's
# test programs (left by other tests) would be one of its recording folders.
cp "$check" "$work/bin/"
check="$work/bin/$(basename "$check")"
session_run SDL_AUDIODRIVER=dummy timeout 240 "$check" resources/VextoraClient.css 8001 "$out" \
  >"$work/check.log" 2>&1 || { cat "$work/check.log"; fail "the operator's steps"; }
cat "$work/check.log"
echo "screenshots: $(ls "$out"/recording-console-*.png | tr '\n' ' ')"
INNER
