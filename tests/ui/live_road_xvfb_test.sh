#!/bin/sh
# End-to-end main road: the application under Xvfb in a private network namespace
# with a veth pair; a two-channel simulator without login and the RTSP server on
# fixed ports there, and the discovery responder naming the simulator. Discovery
# finds the camera, the read fills its channel rows, a double-click on the first
# channel row brings live video to a tile, and the screen holds the colour bars that
# ffmpeg decodes from the same address. The screenshot is kept.
#   live_road_xvfb_test.sh <source folder> <VextoraClient> <folder for the screenshot>
# Exits 77 (skipped) without root or without the tools.
set -eu
src=$1
exe=$2
out=$3
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
for tool in Xvfb xdotool ffmpeg unshare ip; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
cd "$src"
exec unshare -n /bin/sh -s "$exe" "$out" <<'INNER'
set -eu
exe=$1
out=$2
ip link set lo up
ip link add vxe0 type veth peer name vxe1
ip addr add 192.0.2.1/24 dev vxe0
ip addr add 192.0.2.2/24 dev vxe1
ip link set vxe0 up multicast on
ip link set vxe1 up multicast on
ip route add 239.0.0.0/8 dev vxe1
work=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  for p in $pids; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work"/*.log 2>/dev/null | tail -40; exit 1; }
# The centre y of each line of text in the device tree, top down: pixel rows of
# the tree's column with pixels far from that row's most common colour (its
# background, or the selection's); the scan starts below the section tabs and the
# camera filter row above the tree.
tree_rows() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$work/tree.rgb" || return 0
  /usr/bin/python3 - "$work/tree.rgb" "$X" "$Y" <<'PY'
import sys
from collections import Counter
data = open(sys.argv[1], "rb").read()
x0, y0, W = int(sys.argv[2]), int(sys.argv[3]), 1280
def ink(y):
    row = [data[(y * W + x) * 3:(y * W + x) * 3 + 3] for x in range(x0 + 30, x0 + 250)]
    ground = Counter(row).most_common(1)[0][0]
    return sum(1 for p in row if sum(abs(a - b) for a, b in zip(p, ground)) > 90)
start = None
for y in range(y0 + 209, y0 + 640):
    if ink(y) >= 2:
        start = y if start is None else start
    elif start is not None:
        if y - start >= 5:
            print((start + y - 1) // 2)
        start = None
PY
}

/usr/bin/python3 tests/peers/rtsp_server.py --port 8554 >"$work/rtsp.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 tests/peers/camera_sim.py --port 8001 --auth none --channels 2 \
  --rtsp-url "rtsp://127.0.0.1:8554/{profile}" --log "$work/requests.jsonl" >"$work/camera.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 tests/peers/wsd_responder.py --ipv4 192.0.2.1 --xaddr-host 127.0.0.1 --devices 1 \
  >"$work/wsd.log" 2>&1 </dev/null &
pids="$pids $!"
display=:$(( ($$ % 400) + 100 ))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
export DISPLAY=$display
timeout 30 sh -c "until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done" || fail "Xvfb did not start"

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
  QT_QPA_PLATFORM=xcb "$exe" --event-address 192.0.2.2 >"$work/app.log" 2>&1 &
pids="$pids $!"
window=$(timeout 60 xdotool search --sync --name 'v14\.3\.0$' | head -n 1)
[ -n "$window" ] || fail "no application window"
xdotool windowmove "$window" 0 0
# The read ends with the stream addresses of both channels.
timeout 60 sh -c "until [ \$(cat '$work/requests.jsonl' 2>/dev/null | grep -c GetStreamUri) -ge 4 ]; do sleep 0.2; done" \
  || fail "the camera was not read"

# The device row is the tree's first row; select it and expand it (Right does so
# once the read put its channel rows in), then double-click the first channel row
# below it as soon as the tree shows it.
eval "$(xdotool getwindowgeometry --shell "$window")"
row_x=$((X + 70))
tries=0
until [ -n "$(tree_rows)" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 150 ] || fail "the tree shows no device row"
  sleep 0.2
done
xdotool mousemove "$row_x" "$(tree_rows | sed -n 1p)" click 1
tries=0
until [ "$(tree_rows | wc -l)" -ge 2 ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 150 ] || fail "the device row did not expand to its channel rows"
  xdotool key Right
  sleep 0.2
done
ffmpeg -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 "$out/live-road-tree.png"
xdotool mousemove "$((row_x + 20))" "$(tree_rows | sed -n 2p)" click --repeat 2 --delay 60 1

# The bars of Profile_1_1 as ffmpeg decodes them, then the screen until it shows them.
ffmpeg -loglevel error -rtsp_transport tcp -i rtsp://127.0.0.1:8554/Profile_1_1 -frames:v 1 \
  -f rawvideo -pix_fmt rgb24 "$work/ref.rgb" || fail "ffmpeg could not decode the stream"
tries=0
while :; do
  ffmpeg -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 "$out/live-road.png"
  ffmpeg -loglevel error -y -i "$out/live-road.png" -f rawvideo -pix_fmt rgb24 "$work/shot.rgb"
  /usr/bin/python3 tests/ui/xvfb/bars_on_screen.py "$work/ref.rgb" "$work/shot.rgb" "the tile" >"$work/check.log" 2>&1 && break
  tries=$((tries + 1))
  [ "$tries" -lt 40 ] || { cat "$work/check.log"; fail "no live video on a tile"; }
  sleep 0.5
done
cat "$work/check.log"
echo "screenshot: $out/live-road.png"
INNER
