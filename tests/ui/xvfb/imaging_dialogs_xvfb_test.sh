#!/bin/sh
# The image settings, preset, relay and motion region dialogs under Xvfb
# (1280x720) in a loopback-only network namespace, with a private HOME and XDG
# folders, against a two-channel camera simulator whose snapshot is a real picture
# (ffmpeg's test source); a region is drawn with xdotool and must reach the camera.
# The screenshots are kept.
#   imaging_dialogs_xvfb_test.sh <vx_imaging_dialogs_check> <VextoraClient.css> <source folder> <shots folder>
# Exits 77 (skipped) without root or without the tools.
set -eu
check=$1
sheet=$2
src=$3
out=$4
. "$(dirname "$0")/needs.sh"
xvfb_needs Xvfb xdotool unshare ip ffmpeg
mkdir -p "$out"
exec unshare -n /bin/sh -s "$check" "$sheet" "$src" "$out" <<'INNER'
set -eu
check=$1
sheet=$2
src=$3
out=$4
. "$src/tests/ui/xvfb/session_env.sh"

ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=640x360:rate=1 -frames:v 1 -y "$work/snapshot.jpg" </dev/null ||
  fail "ffmpeg made no snapshot"
/usr/bin/python3 "$src/tests/peers/camera_sim.py" --port 0 --auth digest --channels 2 --presets Entrance,Parking \
  --snapshot-file "$work/snapshot.jpg" --print-settings >"$work/sim.out" 2>"$work/sim.err" &
session_keep_pid $!
timeout 30 sh -c "until [ -s '$work/sim.out' ]; do sleep 0.1; done" || fail "the camera simulator did not start"
port=$(head -n 1 "$work/sim.out")
session_start_xvfb 1280x720 500
session_run timeout 240 "$check" "$sheet" "$port" "$out"
# The camera got the region the mouse drew (four corners).
grep -q "setting: analytics .*<ns1:Point .*<ns1:Point .*<ns1:Point .*<ns1:Point " "$work/sim.out" ||
  { cat "$work/sim.out"; fail "the camera did not get the drawn region"; }
echo "ok"
INNER
