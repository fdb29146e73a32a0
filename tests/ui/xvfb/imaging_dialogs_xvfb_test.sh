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
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
for tool in Xvfb xdotool unshare ip ffmpeg; do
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
xvfb_pid=
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
ffmpeg -loglevel error -f lavfi -i testsrc=size=640x360:rate=1 -frames:v 1 -y "$work/snapshot.jpg" </dev/null ||
  fail "ffmpeg made no snapshot"
/usr/bin/python3 "$src/tests/peers/camera_sim.py" --port 0 --auth digest --channels 2 --presets Entrance,Parking \
  --snapshot-file "$work/snapshot.jpg" --print-settings >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
timeout 30 sh -c "until [ -s '$work/sim.out' ]; do sleep 0.1; done" || fail "the camera simulator did not start"
port=$(head -n 1 "$work/sim.out")
display=:$(( ($$ % 400) + 500 ))
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
timeout 30 sh -c "until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done" || fail "Xvfb did not start"
env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
  QT_QPA_PLATFORM=xcb timeout 240 "$check" "$sheet" "$port" "$out"
# The camera got the region the mouse drew (four corners).
grep -q "setting: analytics .*<ns1:Point .*<ns1:Point .*<ns1:Point .*<ns1:Point " "$work/sim.out" ||
  { cat "$work/sim.out"; fail "the camera did not get the drawn region"; }
echo "ok"
INNER
