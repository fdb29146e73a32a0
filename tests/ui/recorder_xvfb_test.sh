#!/bin/sh
# The recorder dialogs under Xvfb in a loopback-only namespace against the camera
# simulator's recorder, opened from the device row's context menu of the main
# window: vx_recorder_shots works them with xdotool (a receiver for /Profile_2, a
# job on Profile_1 started, every editor in both modes), checks them and keeps the
# screenshots. The simulator's state tells what the device got.
#   recorder_xvfb_test.sh <source folder> <vx_recorder_shots> <folder for the screenshots>
# Exits 77 (skipped) without root or without the tools.
set -eu
src=$1
check=$2
out=$3
. "$(dirname "$0")/xvfb/needs.sh"
xvfb_needs Xvfb xdotool unshare ip
mkdir -p "$out"
cd "$src"
exec unshare -n /bin/sh -s "$check" "$out" <<'INNER'
set -eu
check=$1
out=$2
. tests/ui/xvfb/session_env.sh
/usr/bin/python3 tests/peers/camera_sim.py --port 8001 --auth none --with recording,search,receiver \
  --rtsp-url "rtsp://127.0.0.1:8554/{profile}" >"$work/camera.log" 2>&1 &
session_keep_pid $!
session_folders
session_start_xvfb 1280x800
timeout 30 sh -c "until grep -q . '$work/camera.log'; do sleep 0.2; done" || fail "no camera"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy TZ=UTC
timeout 300 "$check" resources/VextoraClient.css "$out" 8001 >"$work/check.log" 2>&1 || {
  cat "$work/check.log"; fail "the recorder dialogs"; }
cat "$work/check.log"
state=$(/usr/bin/python3 -c 'import urllib.request; print(urllib.request.urlopen("http://127.0.0.1:8001/sim/state").read().decode())')
echo "$state" | /usr/bin/python3 -c '
import json, sys
rec = json.load(sys.stdin)["recorder"]
assert any(r["uri"] == "rtsp://127.0.0.1:8554/Profile_2" for r in rec["receivers"]), rec["receivers"]
assert any(j["mode"] == "Active" and j["sources"] and j["sources"][0]["token"] == "Profile_1" for j in rec["jobs"]), rec["jobs"]
print("device: a receiver for /Profile_2 and an active job on Profile_1")
' || fail "the device did not get the receiver and the started job"
INNER
