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
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
for tool in Xvfb xdotool ffmpeg unshare ip; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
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
if [ -n "${VX_XVFB_DISPLAY:-}" ]; then
  Xvfb ":${VX_XVFB_DISPLAY#:}" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids="$pids $!"
  export DISPLAY=":${VX_XVFB_DISPLAY#:}"
  timeout 30 sh -c "until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done" || fail "Xvfb did not start"
else
  road_start_xvfb 100
fi
timeout 60 sh -c "until grep -q . '$work/camera.log' && grep -q . '$work/rtsp.log'; do sleep 0.2; done" \
  || fail "no camera or no RTSP server"

# The first recording's pattern as ffmpeg decodes it from its replay mount.
ffmpeg -nostdin -loglevel error -rtsp_transport tcp -i rtsp://127.0.0.1:8554/replay/Recording_1 -frames:v 1 \
  -f rawvideo -pix_fmt rgb24 "$work/ref.rgb" || fail "ffmpeg could not decode the replay mount"

mkdir -p "$work/home" "$work/config/Vextora" "$work/data" "$work/cache" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
printf '\n[localArchive]\nfifo=false\n' >>"$work/config/Vextora/VMS.conf"
env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
  TZ=UTC SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb timeout 240 "$check" resources/VextoraClient.css 8001 "$out" \
  "$work/ref.rgb" tests/ui/xvfb/bars_on_screen.py >"$work/check.log" 2>&1 || {
  cat "$work/check.log"; fail "the replay steps"; }
cat "$work/check.log"
INNER
