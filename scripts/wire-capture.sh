#!/bin/bash
# Keeps the ONVIF and RTSP requests of a device read and a live open, to show that a
# change leaves the wire as it was:
#   bash scripts/wire-capture.sh BUILD_DIR FOLDER
# runs `vx-tile --camera … --controls` from BUILD_DIR against the camera simulator and
# the RTSP server, each behind a relay that keeps what the client sends, in a
# loopback-only network namespace (root), and writes FOLDER/requests.txt (normalised,
# sorted). Compare two runs with diff; two runs of one build are identical.
set -eu
if [ "${1:-}" = "" ] || [ "${2:-}" = "" ]; then
  echo "usage: bash scripts/wire-capture.sh BUILD_DIR FOLDER" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
[ -x "$build/tools/vx-tile" ] || { echo "no $build/tools/vx-tile: build the target vx-tile first" >&2; exit 1; }

if [ "${VX_WIRE_IN_NS:-}" != 1 ]; then
  VX_WIRE_IN_NS=1 exec unshare -n bash "$0" "$build" "$out"
fi

ip link set lo up
rm -f "$out"/[0-9]*-[0-9]* "$out/requests.txt"
peers=$src/tests/peers
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null' EXIT
/usr/bin/python3 "$peers/rtsp_server.py" --port 18554 >"$out/rtsp.log" 2>&1 & pids+=($!)
/usr/bin/python3 "$peers/camera_sim.py" --port 18080 \
  --rtsp-url 'rtsp://127.0.0.1:28554/{profile}' >"$out/camera.log" 2>&1 & pids+=($!)
/usr/bin/python3 "$src/scripts/lib/wire_recorder.py" 28080 18080 "$out" & pids+=($!)
/usr/bin/python3 "$src/scripts/lib/wire_recorder.py" 28554 18554 "$out" & pids+=($!)
for port in 18554 18080 28080 28554; do
  for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
    sleep 0.1
  done
done

mkdir -p "$out/home"
(cd "$out" && HOME=$out/home XDG_CONFIG_HOME=$out/home/.config XDG_DATA_HOME=$out/home/.local \
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
  timeout 90 "$build/tools/vx-tile" --camera 127.0.0.1:28080 -u admin -p admin \
  --channel 1 --controls -s 20 >"$out/vx-tile.out" 2>&1) ||
  { echo "vx-tile failed; see $out/vx-tile.out" >&2; exit 1; }
/usr/bin/python3 "$src/scripts/lib/wire_requests.py" "$out" >"$out/requests.txt"
echo "$(grep -c '^=====' "$out/requests.txt") requests in $out/requests.txt"
