#!/usr/bin/env bash
# The demo run as a newcomer starts it, under xvfb-run: the demo camera is
# discovered and read in a D-Bus session of the demo's own whose keyring answers
# without a prompt, its settings keep snapshots and recordings in the demo folder,
# the second camera hands out the walkers footage of the counting demo, which the
# RTSP server plays, and SIGTERM to the script ends every process it started: none
# of its session and none of its network namespace is left.
# Usage: run_app_demo_test.sh <source folder> <build folder with VextoraClient>
set -u
src=$1
build=$2
[ "$(id -u)" -eq 0 ] || { echo "skip: needs root for the private network namespace"; exit 77; }
command -v xvfb-run >/dev/null && command -v unshare >/dev/null || { echo "skip: no xvfb-run or unshare"; exit 77; }
[ -x "$build/VextoraClient" ] || { echo "skip: no VextoraClient in $build"; exit 77; }

work=$(mktemp -d /tmp/vx-demo-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Folders beside the executable that the demo must not make.
absent_before=()
for name in snapshot record; do
  [ -e "$build/$name" ] || absent_before+=("$build/$name")
done
unset DBUS_SESSION_BUS_ADDRESS
cd "$src"
VX_BUILD_DIR="$build" setsid timeout 300 xvfb-run -a bash -c \
  "echo \$\$ > '$work/pid'; exec bash scripts/run-app.sh --demo --no-build" >"$work/out.log" 2>&1 &
runner=$!

fail() {
  echo "FAIL: $*"
  cat "$work/out.log"
  kill -KILL -- -"$runner" 2>/dev/null
  exit 1
}

# The script prints the login and its demo folder, then the camera's read is logged
# there (after the footage of the counting demo was made).
demo=""
for _ in $(seq 1800); do
  demo=$(sed -n 's/^run-app: logs and the demo settings in //p' "$work/out.log")
  [ -n "$demo" ] && grep -q "GetDeviceInformation" "$demo/camera-requests.log" 2>/dev/null && break
  sleep 0.1
done
grep -q "login: admin / admin" "$work/out.log" || fail "the login was not printed"
[ -n "$demo" ] && grep -q "GetDeviceInformation" "$demo/camera-requests.log" || fail "the demo camera was not read"
grep -q "probe ipv4" "$demo/wsd.log" || fail "no discovery probe reached the responder"
grep -qxF "Counting demo: the second camera shows people walking; AI Analytics → Draw counting line…, then Start contrast preview… counts them." \
  "$work/out.log" || fail "the counting demo's line was not printed"
[ -s "$demo/walkers.mp4" ] && [ -s "$demo/walkers.mp4.truth.json" ] || fail "no walkers footage in the demo folder"

pid=$(cat "$work/pid")
sid=$(ps -o sid= -p "$pid" | tr -d ' ')

# The demo's network namespace, known by the camera simulator running in it.
sim=$(ps -eo sid=,pid=,args= | awk -v s="$sid" '$1 == s && /camera_sim\.py/ { print $2; exit }')
[ -n "$sim" ] || fail "no camera simulator in the demo's session"
netns=$(readlink "/proc/$sim/ns/net")
[ "$netns" != "$(readlink /proc/self/ns/net)" ] || fail "the demo runs in this network namespace"
in_netns() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/ns/net" 2>/dev/null)" = "$netns" ] || continue
    echo "${p#/proc/} $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)"
  done
}

# The second camera hands out the footage's address, and the RTSP server plays it there.
sim2=$(ps -eo sid=,pid=,args= | awk -v s="$sid" '$1 == s && $4 ~ /camera_sim\.py$/ && $5 == "--port" && $6 == "8002" { print $2; exit }')
[ -n "$sim2" ] && tr '\0' ' ' <"/proc/$sim2/cmdline" | grep -qF -- "--rtsp-url rtsp://127.0.0.1:8554/footage " ||
  fail "the second camera does not hand out the footage"
# The server listens once it has decoded the footage.
for _ in $(seq 120); do
  stream=$(timeout 60 nsenter --net="/proc/$sim/ns/net" ffprobe -v error -rtsp_transport tcp -select_streams v:0 \
    -show_entries stream=codec_name,width,height -of csv=p=0 rtsp://admin:admin@127.0.0.1:8554/footage </dev/null 2>&1)
  [ "$stream" = "h264,640,360" ] && break
  sleep 1
done
[ "$stream" = "h264,640,360" ] || fail "the RTSP server does not play the footage: $stream"

# Its own bus and keyring run; nothing was started behind it on that bus.
running=$(in_netns)
grep -q "dbus-daemon --config-file=$demo/session-bus.conf" <<<"$running" || fail "no session bus of the demo's own: $running"
grep -q "gnome-keyring-daemon" <<<"$running" || fail "no keyring in the demo: $running"
if grep -E "at-spi|gcr-prompter|dbus-launch" <<<"$running"; then
  fail "helpers started behind the demo: $running"
fi
# The keyring answers on the demo's bus at once: unlocked, no prompt.
bus=$(head -n 1 "$demo/bus-address")
secret=$(DBUS_SESSION_BUS_ADDRESS=$bus timeout 20 bash -c \
  'printf demo-secret | secret-tool store --label=vx-demo-test vx demo-test && secret-tool lookup vx demo-test')
[ "$secret" = "demo-secret" ] || fail "the demo's keyring did not store and give back a secret"
# The demo's settings keep snapshots and recordings in its folder.
for key in snapshotPath=$demo/snapshot recordPath=$demo/record; do
  grep -qxF "$key" "$demo/config/Vextora/VMS.conf" || fail "demo settings lack $key"
done

kill -TERM "$pid"
left=""
for _ in $(seq 200); do
  left=$(ps -eo sid=,pid=,args= | awk -v s="$sid" '$1 == s')
  [ -z "$left" ] && [ -z "$(in_netns)" ] && break
  sleep 0.1
done
[ -z "$left" ] || fail "processes left after SIGTERM: $left"
left=$(in_netns)
[ -z "$left" ] || fail "processes left in the demo's network namespace: $left"
wait "$runner" 2>/dev/null
for folder in "${absent_before[@]+"${absent_before[@]}"}"; do
  [ ! -e "$folder" ] || fail "the demo made $folder beside the executable"
done
# Its folder goes with it, as the script said at its start.
grep -qxF "run-app: the demo folder is removed when the demo ends (--keep-demo-folder keeps it)" "$work/out.log" ||
  fail "the script did not say that the demo folder is removed"
if [ -e "$demo" ]; then
  rm -rf "$demo"
  fail "the demo left its folder $demo"
fi
echo "demo discovered and read the camera with its own bus and keyring; SIGTERM left no process nor folder"
