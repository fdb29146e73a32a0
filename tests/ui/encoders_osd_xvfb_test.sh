#!/bin/sh
# The encoder and OSD dialogs under Xvfb (display :150, 1280x800) in a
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
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
for tool in Xvfb xdotool unshare ip; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
exec unshare -n /bin/sh -s "$check" "$sheet" "$src" "$out" <<'INNER'
set -eu
check=$1
sheet=$2
src=$3
out=$4
ip link set lo up
work=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  for p in $pids; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; tail -20 "$work"/*.log 2>/dev/null; exit 1; }

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
# Ports of a private namespace: nothing else can hold them.
/usr/bin/python3 "$src/tests/peers/camera_sim.py" --port 8001 --auth digest --print-settings \
  --rtsp-url "rtsp://127.0.0.1:8554/{profile}" >"$work/camera.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 "$src/tests/peers/rtsp_server.py" --port 8554 --follow-camera http://127.0.0.1:8001 \
  >"$work/rtsp.log" 2>&1 &
pids="$pids $!"
Xvfb :150 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
export DISPLAY=:150
timeout 30 sh -c "until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done" || fail "Xvfb did not start"
timeout 30 sh -c "until grep -q . '$work/camera.log'; do sleep 0.2; done" || fail "no camera"

env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
  QT_QPA_PLATFORM=xcb timeout 200 "$check" "$sheet" 8001 "$out" >"$work/check.log" 2>&1 || {
  cat "$work/check.log"; fail "the operator's steps"; }
cat "$work/check.log"
# What the camera got from the dialogs.
grep -q "setting: video encoder VE_Profile_1 H264 320x180 10 fps" "$work/camera.log" ||
  fail "the camera kept no 320 x 180"
grep -q "OSD created .* Text Gate 2$" "$work/camera.log" || fail "the camera got no new OSD"
echo "screenshots: $(ls "$out"/encoders-*.png | tr '\n' ' ')"
INNER
