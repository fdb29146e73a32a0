#!/bin/sh
# Recording replay end to end under Xvfb, with the set-up of the live road (a
# private network namespace): the camera simulator with its recording, search and
# replay services hands out the RTSP test server's replay mounts; vx_replay_check
# opens "Recording replay" from the device menu, lists the recordings, opens the
# calendar and plays the first recording, whose pattern must show on the screen as
# ffmpeg decodes it. The screenshots (replay-*.png) are kept.
#   replay_xvfb_test.sh <source folder> <vx_replay_check> <folder for the screenshots>
# Exits 77 (skipped) without root or without the tools.
set -eu
src=$1
check=$2
out=$3
. "$(dirname "$0")/xvfb/needs.sh"
xvfb_needs Xvfb xdotool ffmpeg unshare ip
mkdir -p "$out"
cd "$src"
exec unshare -n /bin/sh -s "$check" "$out" <<'INNER'
set -eu
check=$1
out=$2
exe=$check
. tests/ui/xvfb/road_env.sh

/usr/bin/python3 tests/peers/rtsp_server.py --port 8554 --replay >"$work/rtsp.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 tests/peers/camera_sim.py --port 8001 --auth none --with recording,search,replay \
  --rtsp-url "rtsp://127.0.0.1:8554/{profile}" --replay-url "rtsp://127.0.0.1:8554/replay/{recording}" \
  >"$work/camera.log" 2>&1 &
pids="$pids $!"
road_start_xvfb 100
road_wait_peers

# The first recording's pattern as ffmpeg decodes it from its replay mount.
ffmpeg -nostdin -loglevel error -rtsp_transport tcp -i rtsp://127.0.0.1:8554/replay/Recording_1 -frames:v 1 \
  -f rawvideo -pix_fmt rgb24 "$work/ref.rgb" || fail "ffmpeg could not decode the replay mount"

session_archive_choice_made
session_run TZ=UTC SDL_AUDIODRIVER=dummy timeout 240 "$check" resources/VextoraClient.css 8001 "$out" \
  "$work/ref.rgb" tests/ui/xvfb/bars_on_screen.py >"$work/check.log" 2>&1 || {
  cat "$work/check.log"; fail "the replay steps"; }
cat "$work/check.log"
INNER
