#!/bin/sh
# The encoder and OSD dialogs under Xvfb in a loopback-only namespace, against the
# camera simulator and the RTSP server that follows its encoders: the video
# encoder dialog over Media2 sets 320 x 180 on the first profile and Apply sends
# it, a tile opened on that profile then shows the smaller picture; the audio
# encoder dialog is drawn, and an OSD added through the editor is listed beside
# the two seeded ones. The dialogs take the console's style sheet; the
# screenshots stay in the given folder.
#   encoders_osd_xvfb_test.sh <source folder> <vx-devices> <vx-tile> <folder for the screenshots>
# Exits 77 (skipped) without root or without the tools.
set -eu
src=$1
devices=$2
tile=$3
out=$4
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
for tool in Xvfb xdotool unshare ip; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
cd "$src"
exec unshare -n /bin/sh -s "$devices" "$tile" "$out" <<'INNER'
set -eu
devices=$1
tile=$2
out=$3
ip link set lo up
work=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  for p in $pids; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; tail -20 "$work"/*.log 2>/dev/null; exit 1; }

/usr/bin/python3 tests/peers/camera_sim.py --port 8001 --auth none --print-settings \
  --rtsp-url "rtsp://127.0.0.1:8554/{profile}" >"$work/camera.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 tests/peers/rtsp_server.py --port 8554 --follow-camera http://127.0.0.1:8001 >"$work/rtsp.log" 2>&1 &
pids="$pids $!"
display=:$(( ($$ % 400) + 100 ))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
export DISPLAY=$display QT_QPA_PLATFORM=xcb HOME="$work" XDG_RUNTIME_DIR="$work"
chmod 700 "$work"
timeout 30 sh -c "until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done" || fail "Xvfb did not start"
timeout 30 sh -c "until grep -q . '$work/camera.log'; do sleep 0.2; done" || fail "no camera"
camera="--host 127.0.0.1 --port 8001 --user admin --password admin --media 2 --css resources/VextoraClient.css"

"$devices" $camera --encoder video --set "encoder=H264 320 x 180" --set framerate=10 \
  --png "$out/encoders-video.png" >"$work/video.log" 2>&1 || fail "the video encoder dialog"
cat "$work/video.log"
grep -q "^apply: sent$" "$work/video.log" || fail "Apply sent nothing"
grep -q "setting: video encoder VE_Profile_1 H264 320x180 10 fps" "$work/camera.log" || fail "the camera kept no 320 x 180"

"$tile" rtsp://127.0.0.1:8554/Profile_1 -o "$out/encoders-tile.png" -s 8 >"$work/tile.log" 2>&1 || true
cat "$work/tile.log"
grep -q "^picture: 320x180$" "$work/tile.log" || fail "the tile does not show 320 x 180"

"$devices" $camera --encoder audio --png "$out/encoders-audio.png" >"$work/audio.log" 2>&1 || fail "the audio dialog"
cat "$work/audio.log"
grep -q "^apply: nothing to send$" "$work/audio.log" || fail "an untouched audio Apply sent something"

"$devices" $camera --osds --add-osd "Gate 2" --png "$out/encoders-osds.png" >"$work/osds.log" 2>&1 \
  || fail "the OSD list"
cat "$work/osds.log"
[ "$(grep -c '^osd: ' "$work/osds.log")" = 3 ] || fail "the OSD list does not hold the two OSDs and the new one"
grep -q "^osd: Text	UpperLeft	Gate 2	" "$work/osds.log" || fail "the new OSD is not listed"
echo "screenshots: $out/encoders-video.png $out/encoders-audio.png $out/encoders-tile.png $out/encoders-osds.png" \
  "$out/encoders-osds-editor.png"
INNER
