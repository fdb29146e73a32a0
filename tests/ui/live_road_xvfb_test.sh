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
. "$(dirname "$0")/xvfb/needs.sh"
xvfb_needs Xvfb xdotool ffmpeg unshare ip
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
road_wait_read 4 || fail "the camera was not read"

# The device row expanded, then a double-click on the first channel row below it.
road_expand_first_device
road_grab "$out/live-road-tree.png"
road_play_tree_row 2 20

# The bars of Profile_1_1 as ffmpeg decodes them, then the screen until it shows them.
road_reference_bars
road_wait_bars "$out/live-road.png" "the tile" || fail "no live video on a tile"
echo "screenshot: $out/live-road.png"
INNER
