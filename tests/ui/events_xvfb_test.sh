#!/bin/sh
# End-to-end camera events: the application under Xvfb in a private network
# namespace with a veth pair, "subscribeEvent" and "popupVideoWindow" on; a
# two-channel simulator without login and the RTSP server there, and the
# discovery responder naming the simulator. Discovery finds the camera, the read
# subscribes it, motion on channel 1 brings the motion pop-up, and the pop-up
# shows the colour bars that ffmpeg decodes from the same address. A window
# manager (openbox) runs, as on a desktop: the pop-up must leave the keyboard with
# the window the operator works in. The screenshot is kept.
#   events_xvfb_test.sh <source folder> <VextoraClient> <folder for the screenshot>
# Exits 77 (skipped) without root or without the tools.
set -eu
src=$1
exe=$2
out=$3
. "$(dirname "$0")/xvfb/needs.sh"
xvfb_needs Xvfb xdotool ffmpeg unshare ip openbox
mkdir -p "$out"
cd "$src"
exec unshare -n /bin/sh -s "$exe" "$out" <<'INNER'
set -eu
exe=$1
out=$2
. tests/ui/xvfb/road_env.sh

road_start_peers
road_start_xvfb 500
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids="$pids $!"

mkdir -p "$work/config/Vextora"
printf '[General]\nsubscribeEvent=1\npopupVideoWindow=1\n' >"$work/config/Vextora/VMS.conf"
road_start_app
road_main_window
xdotool windowactivate --sync "$window" || fail "the window manager did not activate the main window"
# The read ends with a subscription: the setting asks for it.
timeout 60 sh -c "until grep -q '\"op\": \"Subscribe\"' '$work/requests.jsonl' 2>/dev/null; do sleep 0.2; done" \
  || fail "the camera was not subscribed"
/usr/bin/python3 - <<'PY' || fail "the simulator refused the motion"
import json, urllib.request
body = json.dumps({"events_motion": {"source": "VideoSource_1", "active": True}}).encode()
urllib.request.urlopen(urllib.request.Request("http://127.0.0.1:8001/sim/control", data=body, method="POST"), timeout=5)
PY
popup=$(timeout 30 xdotool search --sync --name '^Motion detected: ' | head -n 1)
[ -n "$popup" ] || fail "motion did not bring the pop-up"
xdotool windowmove "$popup" 0 0

# The bars of the current profile as ffmpeg decodes them, then the screen until the
# pop-up shows them.
road_reference_bars
road_wait_bars "$out/events-popup.png" "the pop-up" || fail "no live video in the pop-up"
# Shown without activation: the window manager left the keyboard where it was.
active=$(xdotool getactivewindow)
[ "$active" = "$window" ] || fail "the pop-up took the keyboard (active window $active, main window $window)"
echo "screenshot: $out/events-popup.png"
INNER
