#!/bin/sh
# The camera controls of a live tile, with the real application under Xvfb in a
# private network namespace (the set-up of live_road_xvfb_test.sh: a two-channel
# simulator without login, with the presets Entrance and Parking and its PTZ and
# focus commands printed, the RTSP server and the discovery responder). Once the
# first channel plays on a tile: a right click opens the tile's menu, its last entry
# opens the camera-controls panel, Left held 300 ms makes the simulator print the
# move and the Stop, a click shows the Focus tab, a double click makes the tile full
# screen and the menu opens the panel beside it, Escape closes the panel and then
# leaves full screen. Last, SIGTERM in full screen ends the application with status
# 0 and no sanitizer report. The screenshots are kept.
#   camera_controls_xvfb_test.sh <source folder> <VextoraClient> <folder for the screenshots>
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
fail() { echo "FAIL: $*"; for f in camera app; do echo "--- $f.log"; tail -30 "$work/$f.log" 2>/dev/null; done; exit 1; }

# The screen as a PNG kept in $out (name given) and as rgb24 in $work/shot.rgb.
shoot() { road_grab "$out/$1.png" "$work/shot.rgb"; }
# Questions about the last shot (tests/ui/xvfb/screen_probe.py).
probe() { /usr/bin/python3 tests/ui/xvfb/screen_probe.py "$work/shot.rgb" "$@"; }

# Waits until the camera printed a line matching the pattern after line $1.
printed_after() {
  timeout 20 sh -c "until tail -n +$(($1 + 1)) '$work/camera.log' | grep -q '$2'; do sleep 0.1; done"
}

road_start_peers --presets Entrance,Parking --print-moves
road_start_xvfb

road_start_app ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}"
road_main_window
road_wait_read 4 || fail "the camera was not read"

# The first channel on a tile, as the main road does it.
road_expand_first_device
road_play_tree_row 2 20
road_reference_bars
road_wait_bars "$out/camera-controls-live.png" "the tile" || fail "no live video on a tile"
# The tile's centre: the middle of the bars.
set -- $(probe bars "$work/ref.rgb")
tile_x=$1 tile_y=$2
echo "tile centre: $tile_x $tile_y"

# Right click: the tile's menu.
cp "$work/shot.rgb" "$work/before-menu.rgb"
xdotool mousemove "$tile_x" "$tile_y" click 3
sleep 1
shoot camera-controls-menu
probe changed "$work/before-menu.rgb" "$tile_x" "$tile_y" 150 120 || fail "no menu at the right click"
# Its last entry opens the camera controls.
entry=$(probe menu-last "$tile_x" "$tile_y") || fail "no menu to choose from"
xdotool mousemove $entry click 1
sleep 1
shoot camera-controls-panel
tabs=$(probe tabs) || fail "no camera-controls panel on screen"
set -- $tabs
echo "panel tabs: selected at $1 $2, other at $3 $4"
focus_x=$3 focus_y=$4

# Left held 300 ms: one move, then Stop.
lines=$(wc -l <"$work/camera.log")
xdotool keydown Left
sleep 0.3
xdotool keyup Left
printed_after "$lines" 'PTZ ContinuousMove pan -0.50 tilt 0.00' || fail "the camera got no move"
printed_after "$lines" 'PTZ Stop' || fail "the camera got no Stop"
tail -n +$((lines + 1)) "$work/camera.log" | grep '^PTZ'

# The Focus tab.
xdotool mousemove "$focus_x" "$focus_y" click 1
sleep 1
shoot camera-controls-focus
tabs=$(probe tabs) || fail "the panel went away"
set -- $tabs
[ "$1" -gt "$3" ] || fail "the Focus tab is not selected"

# Double click: full screen; the menu opens the panel beside the video.
xdotool mousemove "$tile_x" "$tile_y" click --repeat 2 --delay 60 1
sleep 1.5
xdotool search --onlyvisible --name 'v14\.3\.0$' >/dev/null 2>&1 && fail "the window still shows in full screen"
xdotool mousemove 400 150 click 3
sleep 1
shoot camera-controls-fullscreen-menu
entry=$(probe menu-last 400 150) || fail "no menu in full screen"
xdotool mousemove $entry click 1
sleep 1.5
shoot camera-controls-fullscreen
probe panel-column || fail "no panel beside the full-screen video"
/usr/bin/python3 tests/ui/xvfb/bars_on_screen.py "$work/ref.rgb" "$work/shot.rgb" "the full-screen tile" \
  || fail "no video in full screen"

# Escape: the panel closes; Escape again: the window is back.
xdotool key Escape
sleep 1
shoot camera-controls-escape1
probe panel-column && fail "the panel is still open after Escape"
xdotool search --onlyvisible --name 'v14\.3\.0$' >/dev/null 2>&1 && fail "one Escape left full screen"
xdotool key Escape
timeout 10 sh -c "until xdotool search --onlyvisible --name 'v14\.3\.0\$' >/dev/null 2>&1; do sleep 0.2; done" \
  || fail "the second Escape did not bring the window back"
sleep 1
shoot camera-controls-back

# SIGTERM in full screen: status 0, no sanitizer report.
xdotool mousemove "$tile_x" "$tile_y" click --repeat 2 --delay 60 1
sleep 1.5
xdotool search --onlyvisible --name 'v14\.3\.0$' >/dev/null 2>&1 && fail "no full screen before SIGTERM"
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" = 0 ] || fail "exit status $status after SIGTERM in full screen"
grep -q 'Sanitizer\|runtime error' "$work/app.log" && fail "sanitizer report after SIGTERM"
echo "screenshots: $out/camera-controls-*.png"
INNER
