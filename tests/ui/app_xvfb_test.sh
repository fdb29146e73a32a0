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
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
for tool in Xvfb xdotool ffmpeg unshare ip ss; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
exec unshare -n /bin/sh -s "$exe" "$out" "$(dirname "$0")/xvfb/main_window.sh" <<'INNER'
set -eu
exe=$1
out=$2
. "$3"
ip link set lo up
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/home" "$work/config/Vextora" "$work/data" "$work/cache" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
# The local archive's cleanup choice is made, so the first-run offer does not cover
# the window this check reads.
printf '[localArchive]\nfifo=false\n' >"$work/config/Vextora/VMS.conf"
display=:$(( ($$ % 400) + 100 ))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
timeout 30 sh -c "until xdpyinfo >/dev/null 2>&1 || xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done" \
  || fail "Xvfb did not start"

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
  env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG="$1" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
    QT_QPA_PLATFORM=xcb "$exe" --event-address 127.0.0.1 >"$work/app.log" 2>&1 &
  app_pid=$!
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
