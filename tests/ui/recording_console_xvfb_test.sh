#!/bin/sh
# The local recording console under Xvfb, with the set-up of the live road (a
# private network namespace, the RTSP server and the two-channel simulator on
# fixed ports, private home and XDG folders): vx_recording_console_check plays each
# channel on two of four tiles, clicks Record all on the REC strip, shows the strip
# wide and narrow with its menu open, the Local recordings dialog with the four
# tiles recording and the volume, the first-run FIFO offer kept off, and after Stop
# REC the deletion box, cancelled. The screenshots (recording-console-*.png) are kept.
#   recording_console_xvfb_test.sh <source folder> <vx_recording_console_check> <folder for the screenshots>
# Exits 77 (skipped) without root or without the tools.
set -eu
src=$1
check=$2
out=$3
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
for tool in Xvfb xdotool unshare ip; do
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

road_start_peers
road_start_xvfb 100
timeout 60 sh -c "until grep -q . '$work/camera.log' && grep -q . '$work/rtsp.log'; do sleep 0.2; done" \
  || fail "no camera or no RTSP server"

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/tmp" "$work/runtime" "$work/bin"
chmod 700 "$work/runtime"
# The check runs from a folder of its own: a "record" folder beside the build's
# test programs (left by other tests) would be one of its recording folders.
cp "$check" "$work/bin/"
check="$work/bin/$(basename "$check")"
env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
  SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb timeout 240 "$check" resources/VextoraClient.css 8001 "$out" \
  >"$work/check.log" 2>&1 || { cat "$work/check.log"; fail "the operator's steps"; }
cat "$work/check.log"
echo "screenshots: $(ls "$out"/recording-console-*.png | tr '\n' ' ')"
INNER
