#!/bin/sh
# The device panel's width across restarts, with the real application under Xvfb
# in a loopback-only network namespace (private HOME and XDG folders): xdotool
# drags the panel's grip 120 px to the right, Ctrl+Q must end the application with
# status 0, the settings file must hold the new width, and a second start must show
# the panel at that width (its screenshot is kept).
#   panel_xvfb_test.sh <VextoraClient> <folder for the screenshots>
# Exits 77 (skipped) without root or without the tools.
set -eu
exe=$1
out=$2
. "$(dirname "$0")/needs.sh"
xvfb_needs Xvfb xdotool ffmpeg unshare ip
mkdir -p "$out"
exec unshare -n /bin/sh -s "$exe" "$out" "$(dirname "$0")" <<'INNER'
set -eu
exe=$1
out=$2
. "$3/session_env.sh"
. "$3/main_window.sh"
fail() { echo "FAIL: $*"; [ -f "$work/app.log" ] && tail -n 20 "$work/app.log"; exit 1; }

session_archive_choice_made
session_start_xvfb 1600x900

start_app() {
  session_start "$exe" --event-address 127.0.0.1 >"$work/app.log" 2>&1
  main_window || fail "no application window"
}

# Columns of the grip's arrow: light grey pixels in a band around the window's
# vertical middle, printed as the first such x (or -1) among x >= 250.
grip_x() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x900 -i "$DISPLAY" -frames:v 1 "$out/$1.png"
  ffmpeg -loglevel error -y -i "$out/$1.png" -f rawvideo -pix_fmt rgb24 "$work/shot.rgb"
  /usr/bin/python3 - "$work/shot.rgb" "$win_x" "$win_y" "$win_h" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
wx, wy, wh = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
W = 1600
def px(x, y):
    i = (y * W + x) * 3
    return data[i:i + 3]
mid = wy + wh // 2
found = -1
for x in range(wx + 250, wx + 800):
    bright = sum(1 for y in range(mid - 60, mid + 60, 2) if min(px(x, y)) >= 0xB0)
    if bright >= 4:
        found = x - wx
        break
print(found)
PY
}

wait_grip() { # $1: screenshot name, $2 and $3: the x range the grip must reach
  tries=0
  while :; do
    x=$(grip_x "$1")
    [ "$x" -ge "$2" ] && [ "$x" -le "$3" ] && break
    tries=$((tries + 1))
    [ "$tries" -lt 40 ] || fail "the grip's arrow is at x=$x, not within $2..$3"
    sleep 0.5
  done
  echo "$1: grip arrow at x=$x"
}

start_app
wait_grip vextora-panel-before 310 325
grip_x=$((win_x + 315))
grip_y=$((win_y + win_h / 2))
xdotool mousemove "$grip_x" "$grip_y" mousedown 1
for step in 20 40 60 80 100 120; do
  xdotool mousemove "$((grip_x + step))" "$grip_y"
  sleep 0.1
done
xdotool mouseup 1
wait_grip vextora-panel-dragged 430 445
xdotool key ctrl+q
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" = 0 ] || fail "exit status $status after Ctrl+Q"
grep -q '^v1\\devicePanelWidth=430$' "$work/config/Vextora/VMS.conf" \
  || { cat "$work/config/Vextora/VMS.conf"; fail "the settings file does not hold the width 430"; }

start_app
wait_grip vextora-panel-restart 430 445
kill -TERM "$app_pid"
wait "$app_pid" || true
app_pid=
echo "screenshots: $out/vextora-panel-before.png $out/vextora-panel-dragged.png $out/vextora-panel-restart.png"
INNER
