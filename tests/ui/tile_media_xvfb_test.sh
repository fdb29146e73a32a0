#!/bin/sh
# Tile media end to end: the application under Xvfb in a private network namespace
# with a veth pair, a two-channel simulator and the RTSP server, as the live road
# sets them up. Live video on a tile; the toolbar's record button starts a local
# recording (the REC badge shows), a second click stops it, and the file written
# decodes with ffmpeg. Stream details and Media information open from the tile's
# context menu, System settings shows each of its six tabs and About opens from
# the Help menu. The screenshots are kept (tile-media-*.png).
#   tile_media_xvfb_test.sh <source folder> <VextoraClient> <folder for the screenshots>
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

# Recordings and snapshots go into folders of the test (a local recording starts
# only in a folder that exists).
mkdir -p "$work/config/Vextora" "$work/record" "$work/snapshot"
printf '[General]\nrecordPath=%s\nsnapshotPath=%s\n' "$work/record" "$work/snapshot" >"$work/config/Vextora/VMS.conf"
road_start_app
road_main_window
# The read ends with the stream addresses of both channels.
road_wait_read 4 || fail "the camera was not read"

# The device row expanded, then a double-click on the first channel row below it.
road_expand_first_device
road_play_tree_row 2 20

# The bars of Profile_1_1 as ffmpeg decodes them, then the screen until it shows them.
road_reference_bars
road_wait_bars "$work/live.png" "the tile" || fail "no live video on a tile"
shot() { road_grab "$out/tile-media-$1.png" "$work/$1.rgb"; }
shot live
probe() { /usr/bin/python3 tests/ui/xvfb/tile_probe.py "$@"; }
set -- $(probe bars "$work/live.rgb" "$work/ref.rgb") || fail "the tile's video was not found"
tx0=$1; ty0=$2; tx1=$3; ty1=$4
cx=$(( (tx0 + tx1) / 2 )); cy=$(( (ty0 + ty1) / 2 ))
tile_box="$((tx0 - 80)) $((ty0 - 60)) $((tx1 + 80)) $((ty1 + 60))"
strip="$((tx0 - 80)) $ty1 $((tx1 + 80)) $((ty1 + 60))"
# The REC badge's dark red ground, in pixels around the tile.
badge() { probe count "$work/$1.rgb" 64 21 28 $tile_box 6; }

# Hovering brings the toolbar; its record button starts a local recording.
xdotool mousemove "$cx" "$cy"
sleep 0.3
xdotool mousemove "$((cx + 5))" "$((cy + 5))"
tries=0
until shot hover && rec=$(probe record "$work/hover.rgb" $strip); do
  tries=$((tries + 1))
  [ "$tries" -lt 40 ] || fail "no record button on the tile's toolbar"
  xdotool mousemove "$cx" "$((cy + tries % 2))"
  sleep 0.5
done
[ "$(badge hover)" -lt 20 ] || fail "a REC badge before recording"
touch "$work/before-recording"
set -- $rec
xdotool mousemove "$1" "$2" click 1
tries=0
until shot recording && [ "$(badge recording)" -ge 60 ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 60 ] || fail "no REC badge after the record button"
  sleep 0.5
done
echo "REC badge: $(badge recording) pixels"
sleep 4
xdotool mousemove "$1" "$2" click 1
tries=0
until shot stopped && [ "$(badge stopped)" -lt 20 ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 60 ] || fail "the REC badge stays after stopping"
  sleep 0.5
done

# The file written decodes: H.264 640x360 frames, and no error from ffmpeg.
tries=0
while :; do
  file=$(find "$work/record" -type f -newer "$work/before-recording" \( -name '*.avi' -o -name 'cam-*' \) \
    ! -name '*.part' ! -name '*.json' | head -n 1)
  [ -n "$file" ] && break
  tries=$((tries + 1))
  [ "$tries" -lt 40 ] || fail "no recording file was written"
  sleep 0.5
done
echo "recorded: ${file#$work/}"
frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=codec_name,width,height,nb_read_frames \
  -of csv=p=0 "$file" </dev/null) || fail "ffprobe cannot read $file"
echo "ffprobe: $frames"
case "$frames" in h264,640,360,*) ;; *) fail "the recording is not 640x360 H.264: $frames" ;; esac
[ "${frames##*,}" -ge 10 ] || fail "the recording holds too few frames: $frames"
# The AVI layout keeps SPS and PPS in chunks of their own, for which FFmpeg's H.264
# decoder says "missing picture" / "no frame!"; every other message is an error.
errors=$(ffmpeg -nostdin -v error -i "$file" -f null - 2>&1 | grep -v -e 'missing picture in access unit' \
  -e 'no frame!' -e 'Error while decoding stream' -e 'Last message repeated' || true)
[ -z "$errors" ] || fail "ffmpeg reports errors decoding the recording: $errors"

# The tile's context menu: Media information is its fourth entry, Stream details
# its sixth (after the AI Analytics submenu).
open_from_menu() {
  xdotool mousemove "$cx" "$cy" click 3
  sleep 0.8
  xdotool key --delay 120 $(printf 'Down %.0s' $(seq "$1")) Return
  win=$(timeout 20 xdotool search --sync --onlyvisible --name "$2" | head -n 1)
  [ -n "$win" ] || fail "the context menu did not open $2"
  xdotool mousemove 1270 790 # the pointer off the window in its screenshot
  sleep 1.5
}
# Closes the window $win named $1 and waits until it is gone.
close_window() {
  tries=0
  while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 20 ] || fail "Escape did not close $1"
    # A click on the window's margin gives it the keyboard; a window that takes no
    # Escape gets a click on its last button (Close, bottom right).
    eval "$(xdotool getwindowgeometry --shell "$win" | sed 's/^/w/')"
    xdotool mousemove "$((wX + 4))" "$((wY + 4))" click 1
    xdotool key Escape
    sleep 0.5
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || break
    xdotool mousemove "$((wX + wWIDTH - 43))" "$((wY + wHEIGHT - 25))" click 1
    sleep 0.5
  done
}
open_from_menu 4 '^Media Information$'
shot media-info
close_window '^Media Information$'
open_from_menu 6 '^Stream details$'
shot stream-details
close_window '^Stream details$'

# System settings from the command bar, each of its six tabs; About from Help.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove "$((X + 1113))" "$((Y + 18))" click 1
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^System settings$' | head -n 1)
[ -n "$win" ] || fail "Settings did not open System settings"
sleep 1
for tab in general events network storage workspace diagnostics; do
  shot "settings-$tab"
  xdotool key ctrl+Tab
  sleep 0.6
done
close_window '^System settings$'
xdotool mousemove "$((X + 1190))" "$((Y + 18))" click 1
sleep 0.8
xdotool key Down Return
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^About Vextora Client$' | head -n 1)
[ -n "$win" ] || fail "Help did not open About"
sleep 1
shot about
close_window '^About Vextora Client$'
echo "screenshots: $out/tile-media-*.png"
INNER
