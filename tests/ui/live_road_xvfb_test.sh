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
. tests/ui/xvfb/road_env.sh

road_start_peers
road_start_xvfb

road_start_app
road_main_window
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
