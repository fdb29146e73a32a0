#!/bin/sh
# End-to-end: the application under Xvfb (1024x768x24) in a loopback-only network
# namespace, with a private HOME, XDG folders and TMPDIR. Checks the window's
# title and size, grabs the screen with ffmpeg (the PNG is kept), checks that the
# device panel is drawn by the style sheet and differs from the video area, that
# the event receiver listens on 127.0.0.1:30100, and that SIGTERM ends the
# application with status 0 and frees the port. A second run with
# LANG=zh_CN.UTF-8 shows the Chinese title.
#   app_xvfb_test.sh <VextoraClient> <folder for the screenshots>
# Exits 77 (skipped) without root or without the tools.
set -eu
exe=$1
out=$2
. "$(dirname "$0")/xvfb/needs.sh"
xvfb_needs Xvfb xdotool ffmpeg unshare ip ss
mkdir -p "$out"
exec unshare -n /bin/sh -s "$exe" "$out" "$(dirname "$0")/xvfb" <<'INNER'
set -eu
exe=$1
out=$2
. "$3/session_env.sh"
. "$3/main_window.sh"

session_archive_choice_made
session_start_xvfb 1024x768

check_panel() {
/usr/bin/python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
W, H = 1024, 768
def px(x, y):
    i = (y * W + x) * 3
    return tuple(data[i:i + 3])
panel = {px(x, y) for x in range(0, 320, 3) for y in range(60, 700, 3)}
video = px(700, 350)
print("panel colours:", len(panel), "video:", video)
assert len(panel) >= 8, "the device panel is nearly blank"
assert (0x19, 0x21, 0x2C) in panel, "the panel lacks the sheet's background"
assert video != (0x19, 0x21, 0x2C) and video == px(650, 300) == px(750, 420), "the video area is not one plain colour"
PY
}

run_app() { # $1: LANG, $2: expected title, $3: screenshot name
  session_start LANG="$1" "$exe" --event-address 127.0.0.1 >"$work/app.log" 2>&1
  main_window || { cat "$work/app.log"; fail "no application window"; }
  name=$(xdotool getwindowname "$window")
  [ "$name" = "$2" ] || fail "the window is named $name, not $2"
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  [ "$geometry" = 992x736 ] || fail "window is $geometry, not 992x736"
  # Grab until the window's first frames are on the screen (the panel check passes).
  tries=0
  while :; do
    ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 "$out/$3.png"
    ffmpeg -loglevel error -y -i "$out/$3.png" -f rawvideo -pix_fmt rgb24 "$work/shot.rgb"
    check_panel "$work/shot.rgb" >"$work/check.log" 2>&1 && break
    tries=$((tries + 1))
    [ "$tries" -lt 40 ] || { cat "$work/check.log"; fail "the device panel is not drawn as expected"; }
    sleep 0.5
  done
  cat "$work/check.log"
  ss -ltn | grep -q '127.0.0.1:30100 ' || fail "nothing listens on 127.0.0.1:30100"
  kill -TERM "$app_pid"
  status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" = 0 ] || { cat "$work/app.log"; fail "exit status $status after SIGTERM"; }
  if ss -ltn | grep -q '127.0.0.1:30100 '; then fail "port 30100 still listens"; fi
}

run_app C.UTF-8 "Vextora Client · v14.3.0" vextora-client-xvfb
run_app zh_CN.UTF-8 "Vextora 客户端 · v14.3.0" vextora-client-xvfb-zh
echo "screenshots: $out/vextora-client-xvfb.png $out/vextora-client-xvfb-zh.png"
INNER
