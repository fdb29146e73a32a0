#!/bin/sh
# The encoder and OSD dialogs under Xvfb (1280x800) in a
# loopback-only namespace with a private HOME and XDG folders, opened from the
# device tree's context menu of the main window as an operator does it: a tile
# plays the camera, "Video encoding settings" sets 320 x 180 over Media2 and the
# tile shows the smaller picture; "Audio encoding settings" is drawn; "OSD
# Setting" adds an OSD through its editor and lists it beside the two seeded ones.
# The camera simulator tells what it got; the RTSP server follows its encoders.
# The screenshots stay in the given folder.
#   encoders_osd_xvfb_test.sh <vx_encoders_osd_check> <VextoraClient.css> <source folder> <shots folder>
# Exits 77 (skipped) without root or without the tools.
set -eu
check=$1
sheet=$2
src=$3
out=$4
. "$(dirname "$0")/xvfb/needs.sh"
xvfb_needs Xvfb xdotool unshare ip
mkdir -p "$out"
exec unshare -n /bin/sh -s "$check" "$sheet" "$src" "$out" <<'INNER'
set -eu
check=$1
sheet=$2
src=$3
out=$4
. "$src/tests/ui/xvfb/session_env.sh"

# Ports of a private namespace: nothing else can hold them.
/usr/bin/python3 "$src/tests/peers/camera_sim.py" --port 8001 --auth digest --print-settings \
  --rtsp-url "rtsp://127.0.0.1:8554/{profile}" >"$work/camera.log" 2>&1 &
session_keep_pid $!
/usr/bin/python3 "$src/tests/peers/rtsp_server.py" --port 8554 --follow-camera http://127.0.0.1:8001 \
  >"$work/rtsp.log" 2>&1 &
session_keep_pid $!
session_start_xvfb 1280x800 150
timeout 30 sh -c "until grep -q . '$work/camera.log'; do sleep 0.2; done" || fail "no camera"

session_run timeout 200 "$check" "$sheet" 8001 "$out" >"$work/check.log" 2>&1 || {
  cat "$work/check.log"; fail "the operator's steps"; }
cat "$work/check.log"
# What the camera got from the dialogs.
grep -q "setting: video encoder VE_Profile_1 H264 320x180 10 fps" "$work/camera.log" ||
  fail "the camera kept no 320 x 180"
grep -q "OSD created .* Text Gate 2$" "$work/camera.log" || fail "the camera got no new OSD"
echo "screenshots: $(ls "$out"/encoders-*.png | tr '\n' ' ')"
INNER
