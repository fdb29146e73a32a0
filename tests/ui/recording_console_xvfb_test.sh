#!/bin/sh
# The local recording console under Xvfb (display :146, 1280x800) in a
# loopback-only namespace with a private HOME and XDG folders: a two-channel
# camera simulator and the RTSP server, each channel on two of four tiles, Record
# all on the REC strip, the strip wide and narrow with its menu open, the Local
# recordings dialog with the four tiles recording and the volume, the first-run
# FIFO offer kept off, and after Stop REC the deletion box confirmed and its report.
# The screenshots stay in the given folder (recording-console-*.png).
#   recording_console_xvfb_test.sh <vx_recording_console_check> <VextoraClient.css> <source folder> <shots folder>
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
/usr/bin/python3 "$src/tests/peers/rtsp_server.py" --port 8554 >"$work/rtsp.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 "$src/tests/peers/camera_sim.py" --port 8001 --auth none --channels 2 \
  --rtsp-url "rtsp://127.0.0.1:8554/{profile}" >"$work/camera.log" 2>&1 &
pids="$pids $!"
Xvfb :146 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
export DISPLAY=:146
timeout 30 sh -c "until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done" || fail "Xvfb did not start"
timeout 30 sh -c "until grep -q . '$work/camera.log'; do sleep 0.2; done" || fail "no camera"

env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
  QT_QPA_PLATFORM=xcb timeout 240 "$check" "$sheet" 8001 "$out" >"$work/check.log" 2>&1 || {
  cat "$work/check.log"; fail "the operator's steps"; }
cat "$work/check.log"
echo "screenshots: $(ls "$out"/recording-console-*.png | tr '\n' ' ')"
INNER
