#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
#
#   bash scripts/run-app.sh          on this machine's own network, among its cameras
#   bash scripts/run-app.sh --demo   inside a private network namespace with a demo
#                                    camera: the camera simulator (two channels) and
#                                    the RTSP test server, both with the login
#                                    admin/admin, and a discovery responder naming it;
#                                    a second camera (one channel) shows walkers to
#                                    count on its tile
#
#   --no-build    start what the build folder already holds (tests use it); the
#                 folder is VX_BUILD_DIR, build/ when unset
#   --keep-demo-folder
#                 keep the demo's folder in /tmp (logs, settings, recordings) after
#                 the demo ends; without it the folder is removed at exit
#
# Other arguments are passed to the application. It needs a display; without one,
# run the script on a desktop or under xvfb-run. The demo runs with its own settings,
# data and temporary folders (snapshots and recordings go there too), so the demo
# camera stays out of the operator's list, and in a D-Bus session of its own with an
# unlocked throw-away keyring, so no password prompt appears; every process it
# starts ends with it. What a peer of the demo lacks is named before it starts,
# with the command that installs it; without its node packages the remote site is
# left out and the rest of the demo runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VX_BUILD_DIR:-build}

demo=0
build=1
keep_demo_folder=0
args=()
for arg in "$@"; do
  case "$arg" in
    --demo) demo=1 ;;
    --no-build) build=0 ;;
    --keep-demo-folder) keep_demo_folder=1 ;;
    *) args+=("$arg") ;;
  esac
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "run-app: no display. Run it on a desktop, or under a virtual X server:" >&2
  echo "    xvfb-run -a bash scripts/run-app.sh${1:+ $*}" >&2
  exit 1
fi

if [ "$build" -eq 1 ]; then
  bash scripts/install-deps.sh
  cmake -S . -B build -G Ninja -DVX_BUILD_TESTS=OFF -DVX_BUILD_FUZZ=OFF >/dev/null
  cmake --build build -j "$(nproc)" --target VextoraClient
fi

if [ "$demo" -eq 0 ]; then
  exec "$build_dir/VextoraClient" "${args[@]+"${args[@]}"}"
fi

if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
  echo "run-app: the demo builds a private network namespace and needs root or sudo." >&2
  exit 1
fi
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo --preserve-env)

# What the demo's own peers need, checked before any starts: the camera's streams
# come from GStreamer's RTSP server through Python GI, its snapshot from ffmpeg.
demo_missing=()
/usr/bin/python3 -c 'import gi; gi.require_version("GstRtspServer", "1.0"); from gi.repository import GstRtspServer' \
  >/dev/null 2>&1 || demo_missing+=("GStreamer's RTSP server for Python (python3-gi, gir1.2-gst-rtsp-server-1.0)")
command -v ffmpeg >/dev/null 2>&1 || demo_missing+=("ffmpeg")
if [ "${#demo_missing[@]}" -gt 0 ]; then
  for what in "${demo_missing[@]}"; do
    echo "run-app: the demo needs $what" >&2
  done
  echo "run-app: install it with: bash scripts/install-deps.sh" >&2
  exit 1
fi

# The demo network: one private namespace holding a veth pair (discovery skips
# loopback). The responder answers on 192.0.2.1 and names the simulators at
# 127.0.0.1:8001 (two channels) and 8002 (one); the RTSP server serves each profile
# of the first on 8554, and the second's walkers footage there (/footage).
export VX_DEMO_APP="$build_dir/VextoraClient" VX_DEMO_KEEP_FOLDER=$keep_demo_folder
exec "${sudo_cmd[@]}" unshare -n bash -c '
set -uo pipefail
ip link set lo up
ip link add vxdemo0 type veth peer name vxdemo1
ip addr add 192.0.2.1/24 dev vxdemo0
ip addr add 192.0.2.2/24 dev vxdemo1
ip link set vxdemo0 up multicast on
ip link set vxdemo1 up multicast on
ip route add 239.0.0.0/8 dev vxdemo1

demo_dir=$(mktemp -d /tmp/vx-demo-XXXXXX)
mkdir -p "$demo_dir/config/Vextora" "$demo_dir/data" "$demo_dir/cache" "$demo_dir/tmp"
mkdir -m 0700 "$demo_dir/runtime"
# The demo settings: snapshots and recordings go into folders of the demo (a local
# recording starts only in a folder that exists), never beside the executable.
# The cleanup choice of the archive is made (FIFO on at 95 %), so the demo never asks
# the first-run question and its recordings land in the managed archive.
mkdir -p "$demo_dir/snapshot" "$demo_dir/record"
cat >"$demo_dir/config/Vextora/VMS.conf" <<EOF
[General]
snapshotPath=$demo_dir/snapshot
recordPath=$demo_dir/record
subscribeEvent=1
popupVideoWindow=1

[localArchive]
fifo=true
maxUsedPercent=95

[p2p]
signalServer=ws://127.0.0.1:8080/
loopbackOnly=true
EOF
chmod 0600 "$demo_dir/config/Vextora/VMS.conf"

# The remote site: agent DEMOAGENT1 with a code of this run. The list holds the code
# in plain text; the application moves it into the demo keyring at its first start.
# Without what its peers need the site is left out, and the script says why.
. scripts/lib/remote_site.sh
remote_missing=$(remote_site_missing)
if [ -z "$remote_missing" ]; then
  demo_code=$(remote_site_code)
  mkdir -p "$demo_dir/data/Vextora/VMS"
  printf "{\"p2p_clients\": [{\"id\": \"DEMOAGENT1\", \"verify\": \"%s\", \"enabled\": true}]}\n" "$demo_code" \
    >"$demo_dir/data/Vextora/VMS/p2p_clients.json"
  chmod 0600 "$demo_dir/data/Vextora/VMS/p2p_clients.json"
fi

# Stopped last started first: the application, then its peers, the keyring and
# the bus it still talks to while it saves.
pids=()
keep_pid() { pids+=("$1"); }
stop_all() {
  trap - EXIT INT TERM HUP
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  # Every process that wrote into the folder has ended.
  [ "$VX_DEMO_KEEP_FOLDER" = 1 ] || rm -rf "$demo_dir"
}
trap "stop_all; exit 143" TERM
trap "stop_all; exit 130" INT
trap "stop_all; exit 129" HUP
trap stop_all EXIT

# A session bus of its own without service activation, so nothing starts behind
# the demo (accessibility bus, password prompter), and a throw-away keyring
# unlocked with a random password that offers the Secret Service on it.
cat >"$demo_dir/session-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$demo_dir/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
export XDG_RUNTIME_DIR="$demo_dir/runtime" NO_AT_BRIDGE=1
if command -v dbus-daemon >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
  dbus-daemon --config-file="$demo_dir/session-bus.conf" --nofork --print-address=3 \
    3>"$demo_dir/bus-address" >"$demo_dir/bus.log" 2>&1 </dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$demo_dir/bus-address" ] && break; sleep 0.1; done
  if [ -s "$demo_dir/bus-address" ]; then
    export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$demo_dir/bus-address")
    head -c 24 /dev/urandom | base64 >"$demo_dir/runtime/keyring-password"
    XDG_DATA_HOME="$demo_dir/data" gnome-keyring-daemon --foreground --unlock --components=secrets \
      <"$demo_dir/runtime/keyring-password" >"$demo_dir/keyring.log" 2>&1 &
    pids+=($!)
  fi
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "run-app: no D-Bus session for the demo: passwords stay in its settings file" >&2
fi

# The counting demo: walkers crossing a still scene for six seconds, then ten seconds
# of the empty scene before the next round (the contrast preview takes the first frame after
# its start as the empty reference). Made once; the server decodes it at its start.
footage="$demo_dir/walkers.mp4"
if [ ! -s "$footage" ]; then
  /usr/bin/python3 tests/peers/footage/make_footage.py "$footage" --seconds 16 </dev/null >"$demo_dir/footage.log" 2>&1 ||
    { echo "run-app: the counting footage could not be made: $demo_dir/footage.log" >&2; rm -f "$footage"; }
fi
footage_args=()
[ -s "$footage" ] && footage_args=(--footage "$footage")

# The streams follow the encoders of the first camera: a new resolution shows on its tile.
# It also serves the recordings of both cameras (/replay/Recording_N) and the footage
# the second camera hands out (/footage).
/usr/bin/python3 tests/peers/rtsp_server.py --port 8554 --user admin --password admin --auth digest \
  --follow-camera http://127.0.0.1:8001 --replay "${footage_args[@]}" >"$demo_dir/rtsp.log" 2>&1 &
pids+=($!)
# The first camera hands out a real picture as its snapshot (the motion region is drawn over it).
ffmpeg -loglevel error -f lavfi -i testsrc=size=640x360:rate=1 -frames:v 1 -y "$demo_dir/snapshot.jpg" </dev/null ||
  rm -f "$demo_dir/snapshot.jpg"
/usr/bin/python3 tests/peers/camera_sim.py --port 8001 --user admin --password admin --channels 2 --print-settings \
  --rtsp-url "rtsp://127.0.0.1:8554/{profile}" --log "$demo_dir/camera-requests.log" \
  --snapshot-file "$demo_dir/snapshot.jpg" --print-moves --presets Entrance,Parking --with recording,search,replay,receiver \
  --replay-url "rtsp://127.0.0.1:8554/replay/{recording}" >"$demo_dir/camera.log" 2>&1 &
pids+=($!)
# Each PTZ and focus command the camera gets, and its imaging, relay, analytics,
# network, encoder and OSD changes, are printed on this terminal too (the reader
# ends with the camera).
tail -n +1 -F --pid="${pids[-1]}" "$demo_dir/camera.log" 2>/dev/null |
  grep --line-buffered -E "^((PTZ|Focus) |setting: (imaging|relay|analytics|profile|network|video|audio|OSD) )" &
pids+=($!)
# The second camera shows the walkers of the counting demo on both its profiles.
/usr/bin/python3 tests/peers/camera_sim.py --port 8002 --user admin --password admin --channels 1 \
  --rtsp-url "rtsp://127.0.0.1:8554/footage" --log "$demo_dir/camera2-requests.log" \
  --with recording,search,replay --replay-url "rtsp://127.0.0.1:8554/replay/{recording}" \
  >"$demo_dir/camera2.log" 2>&1 &
pids+=($!)
# The remote site: a one-channel camera on 8003 reached only through the agent.
remote_started=0
if [ -z "$remote_missing" ]; then
  if remote_site_start "$demo_dir" "$demo_code" keep_pid; then
    remote_started=1
  fi
fi
/usr/bin/python3 tests/peers/wsd_responder.py --ipv4 192.0.2.1 --xaddr-host 127.0.0.1 --devices 2 \
  >"$demo_dir/wsd.log" 2>&1 </dev/null &
pids+=($!)

# Motion on channel 1 every minute (inactive 10 s later) brings the motion pop-up.
/usr/bin/python3 scripts/demo_motion.py --port 8001 --source VideoSource_1 </dev/null &
pids+=($!)

echo "run-app: demo cameras at http://127.0.0.1:8001/onvif/device_service and :8002, login: admin / admin" >&2
if [ "$remote_started" = 1 ]; then
  echo "run-app: remote site: agent DEMOAGENT1 behind ws://127.0.0.1:8080/ (Vextora Connect lists it)" >&2
elif [ -n "$remote_missing" ]; then
  printf "run-app: the remote site is not started; it lacks %s\n" "$remote_missing" >&2
else
  echo "run-app: the remote site did not start: its signalling server stopped; see $demo_dir/signal.log and $demo_dir/agent.log" >&2
fi
echo "run-app: logs and the demo settings in $demo_dir" >&2
if [ "$VX_DEMO_KEEP_FOLDER" = 1 ]; then
  echo "run-app: the demo folder is kept after the demo ends" >&2
else
  echo "run-app: the demo folder is removed when the demo ends (--keep-demo-folder keeps it)" >&2
fi
echo "run-app: what the client changes on the demo camera: the \"setting:\" lines of $demo_dir/camera.log" >&2
echo "run-app: recordings in $demo_dir/record (FIFO archive on), snapshots in $demo_dir/snapshot" >&2
echo "Counting demo: the second camera shows people walking; AI Analytics → Draw counting line…, then Start contrast preview… counts them." >&2

XDG_CONFIG_HOME="$demo_dir/config" XDG_DATA_HOME="$demo_dir/data" XDG_CACHE_HOME="$demo_dir/cache" \
TMPDIR="$demo_dir/tmp" "$VX_DEMO_APP" --event-address 192.0.2.2 "$@" &
app=$!
pids+=($app)
status=0
wait "$app" || status=$?
exit $status
' run-app-demo "${args[@]+"${args[@]}"}"
