#!/bin/sh
# The channel manager end to end: the application under Xvfb in a private network
# namespace with a veth pair; a two-channel simulator without login and the RTSP
# server following it on fixed ports there, and the discovery responder naming the
# simulator. Discovery finds the camera and the read fills its rows; the device's
# context menu opens "Channel manager": its tree with a profile expanded, the Create
# page, the created profile listed (the camera holds it), the Edit page of that
# profile and its Delete, asked first and answered Yes (the camera no longer holds
# it). The screenshots are kept (profiles-*.png).
#   profiles_xvfb_test.sh <source folder> <VextoraClient> <folder for the screenshots>
# Exits 77 (skipped) without root or without the tools.
set -eu
src=$1
exe=$2
out=$3
. "$(dirname "$0")/xvfb/needs.sh"
xvfb_needs Xvfb xdotool ffmpeg unshare ip curl
mkdir -p "$out"
cd "$src"
exec unshare -n /bin/sh -s "$exe" "$out" <<'INNER'
set -eu
exe=$1
out=$2
. tests/ui/xvfb/road_env.sh

/usr/bin/python3 tests/peers/rtsp_server.py --port 8554 --follow-camera http://127.0.0.1:8001 >"$work/rtsp.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 tests/peers/camera_sim.py --port 8001 --auth none --channels 2 --print-settings \
  --rtsp-url "rtsp://127.0.0.1:8554/{profile}" --log "$work/requests.jsonl" >"$work/camera.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 tests/peers/wsd_responder.py --ipv4 192.0.2.1 --xaddr-host 127.0.0.1 --devices 1 \
  >"$work/wsd.log" 2>&1 </dev/null &
pids="$pids $!"
road_start_xvfb 151

road_start_app
road_main_window
road_wait_read 4 || fail "the camera was not read"

# The camera's profile names, from its state.
profile_names() {
  curl -s --noproxy '*' http://127.0.0.1:8001/sim/state | /usr/bin/python3 -c \
    'import json, sys; print("\n".join(p["name"] for p in json.load(sys.stdin)["media"]["profiles"]))'
}
# The dialog's geometry as dX dY dW dH.
dialog_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/d/')"
}
# A click at an offset into the dialog; a negative offset counts from its right or
# bottom edge.
dialog_click() {
  dialog_geometry
  x=$1; y=$2
  [ "$x" -ge 0 ] && x=$((dX + x)) || x=$((dX + dWIDTH + x))
  [ "$y" -ge 0 ] && y=$((dY + y)) || y=$((dY + dHEIGHT + y))
  xdotool mousemove "$x" "$y" click 1
  sleep 0.6
}
# The dialog alone, as $out/profiles-$1.png.
shot() {
  dialog_geometry
  xdotool mousemove 1270 790
  sleep 0.8
  ffmpeg -nostdin -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 \
    -vf "crop=$dWIDTH:$dHEIGHT:$dX:$dY" "$out/profiles-$1.png"
}
# Waits until the camera's profile names do (or, with "!", do not) include $2.
wait_profile() {
  tries=0
  while :; do
    if profile_names | grep -qx "$2"; then [ "$1" = has ] && return 0; else [ "$1" = lacks ] && return 0; fi
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || return 1
    sleep 0.2
  done
}
# The rows of the dialog's tree, read from the screen as the main window's are:
# the centre y of each text line in its first column, below the header and above
# the buttons.
dialog_rows() {
  dialog_geometry
  road_text_rows "$dX" $((dY + 36)) $((dY + dHEIGHT - 90))
}
# Clicks the dialog's tree row whose name is $1: the rows are the camera's profiles
# in its order while none is expanded.
click_profile() {
  index=$(profile_names | grep -nx "$1" | head -n 1 | cut -d: -f1)
  [ -n "$index" ] || fail "the camera has no profile $1"
  row_y=$(dialog_rows | sed -n "${index}p")
  [ -n "$row_y" ] || fail "the tree shows no row $index"
  dialog_geometry
  xdotool mousemove "$((dX + 60))" "$row_y" click 1
  sleep 0.4
}

# The device row is the tree's first row: select it, then its context menu.
road_wait_first_tree_row || fail "the tree shows no device row"
xdotool mousemove "$row_x" "$first_row_y" click 1
sleep 0.5
xdotool mousemove "$row_x" "$first_row_y" click 3
sleep 1
ffmpeg -nostdin -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 "$out/profiles-menu.png"
# "Channel manager" in the device menu of an online camera on the local network,
# counted from the menu's last entry (Maintain) upwards: Maintain, System log,
# Analytics setting, Event, Preset manager, Audio and Video encoding settings, the
# profiles submenu, then Channel manager.
xdotool key --delay 120 Up Up Up Up Up Up Up Up Up Return
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Channel Manager - ' | head -n 1)
[ -n "$dialog" ] || fail "the device menu did not open the channel manager"
timeout 30 sh -c "until grep -q GetAudioSourceConfigurations '$work/requests.jsonl'; do sleep 0.2; done" \
  || fail "the channel manager read nothing"
sleep 1

# The tree: the first profile expanded with everything under it.
tries=0
until [ "$(dialog_rows | wc -l)" -ge 2 ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 50 ] || fail "the channel manager shows no profiles"
  sleep 0.2
done
[ "$(dialog_rows | wc -l)" -eq "$(profile_names | wc -l)" ] || fail "the tree does not list every profile"
click_profile mainStream
xdotool key asterisk
sleep 0.5
[ "$(dialog_rows | wc -l)" -gt 10 ] || fail "the first profile did not expand"
shot tree
xdotool key Left
sleep 0.4

# Create: the page, a name, Apply; the camera holds the profile and the tree lists it.
dialog_click 44 -57
shot create
dialog_click 300 24
xdotool key ctrl+a
xdotool type --delay 40 "yard"
dialog_click -117 -57
wait_profile has yard || fail "the camera got no new profile"
sleep 1
[ "$(dialog_rows | wc -l)" -eq "$(profile_names | wc -l)" ] || fail "the tree does not list the created profile"
shot created

# Edit: the created profile's page, then Cancel.
click_profile yard
dialog_click 186 -57
sleep 1
shot edit
dialog_click -44 -57

# Delete asks first (No is the default); Yes deletes: the camera no longer holds it,
# nor does the tree.
click_profile yard
dialog_click 119 -57
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Delete' | head -n 1)
[ -n "$box" ] || fail "Delete did not ask first"
eval "$(xdotool getwindowgeometry --shell "$box" | sed 's/^/b/')"
xdotool mousemove $((bX + bWIDTH / 2)) $((bY + 16)) click 1
sleep 0.3
xdotool key y
wait_profile lacks yard || fail "the camera still holds the created profile"
sleep 1
[ "$(dialog_rows | wc -l)" -eq "$(profile_names | wc -l)" ] || fail "the tree still lists the deleted profile"
shot deleted
echo "screenshots: $(ls "$out"/profiles-*.png | tr '\n' ' ')"
INNER
