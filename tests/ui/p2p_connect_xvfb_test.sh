#!/bin/sh
# The remote road end to end: the application under Xvfb in a private network
# namespace with the demo's remote site (the signalling stand-in on 8080, the agent
# DEMOAGENT1 with a code of this run, the one-channel camera "Remote Lobby" on 8003
# reached only through the agent, the RTSP test server with the demo's login), and
# no agent configured. Vextora Connect from the command bar, the agent's id and code
# typed into the dialog, its status cell turns "Connected" (green); the tree shows
# the remote camera, read through the tunnel; a double-click on its channel row
# brings the colour bars that ffmpeg decodes from the same mount to a tile. Once in
# English and once in Chinese; the screenshots p2p-connect-*.png are kept.
#   p2p_connect_xvfb_test.sh <source folder> <VextoraClient> <folder for the screenshots>
# Exits 77 (skipped) without root, without the tools or without the node peers.
set -eu
src=$1
exe=$2
out=$3
. "$(dirname "$0")/xvfb/needs.sh"
xvfb_needs Xvfb xdotool ffmpeg unshare ip node dbus-daemon gnome-keyring-daemon
[ -d "$src/tests/peers/p2p/node_modules" ] \
  || { echo "skipped: the node peers are not installed (scripts/install-deps.sh)"; exit 77; }
mkdir -p "$out"
cd "$src"
exec unshare -n /bin/sh -s "$exe" "$out" <<'INNER'
set -eu
exe=$1
out=$2
. tests/ui/xvfb/road_env.sh

# The demo's remote site, on its fixed ports, as scripts/run-app.sh --demo starts it.
. scripts/lib/remote_site.sh
code=$(remote_site_code)
/usr/bin/python3 tests/peers/rtsp_server.py --port 8554 --user admin --password admin --auth digest \
  >"$work/rtsp.log" 2>&1 &
pids="$pids $!"
remote_site_start "$work" "$code" session_keep_pid --log "$work/signal-requests.jsonl" \
  || fail "the signalling server did not start"

# Each failure keeps the screen as it was.
fail() {
  ffmpeg -nostdin -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 \
    "$out/p2p-connect-failed.png" 2>/dev/null || true
  echo "FAIL: $*"
  echo "screen: $out/p2p-connect-failed.png"
  tail -n 20 "$work/app.log" "$work/agent.log" "$work/signal.log" 2>/dev/null | grep -v 'agent: ping'
  exit 1
}

road_start_xvfb 300

# A session bus of its own without service activation and a throw-away keyring
# unlocked on it, as the demo has: the code goes there, and nothing else answers
# (an activated keyring would ask for a password on the screen).
mkdir -m 0700 "$work/bus"
cat >"$work/session-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
dbus-daemon --config-file="$work/session-bus.conf" --nofork --print-address=3 3>"$work/bus-address" \
  >"$work/bus.log" 2>&1 </dev/null &
pids="$pids $!"
timeout 30 sh -c "until [ -s '$work/bus-address' ]; do sleep 0.1; done" || fail "the session bus did not start"
bus=$(head -n 1 "$work/bus-address")
head -c 24 /dev/urandom | base64 >"$work/bus/keyring-password"
DBUS_SESSION_BUS_ADDRESS=$bus XDG_RUNTIME_DIR="$work/bus" XDG_DATA_HOME="$work/keyring" \
  gnome-keyring-daemon --foreground --unlock --components=secrets <"$work/bus/keyring-password" \
  >"$work/keyring.log" 2>&1 &
pids="$pids $!"

# The bars of the channel's main stream as ffmpeg decodes them.
timeout 60 sh -c "until ffmpeg -nostdin -loglevel error -rtsp_transport tcp \
  -i rtsp://admin:admin@127.0.0.1:8554/Profile_1_1 -frames:v 1 -f rawvideo -pix_fmt rgb24 -y '$work/ref.rgb'; \
  do sleep 0.5; done" || fail "ffmpeg could not decode the stream"

shot() { road_grab "$out/p2p-connect-$1.png" "$work/$1.rgb"; }

# The visible window with that title, which may carry the application's name after
# a dash (compared as text: xdotool's patterns miss Chinese titles); exit 1 when none.
titled() {
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    case "$(xdotool getwindowname "$w" 2>/dev/null)" in
      "$1" | "$1 — "*) echo "$w"; return 0 ;;
    esac
  done
  return 1
}

road() {
  lang=$1
  locale=$2
  title=$3
  # A fresh start: the signalling server set, no agent in the list.
  rm -rf "$work/home" "$work/config" "$work/data" "$work/cache" "$work/tmp" "$work/runtime"
  mkdir -p "$work/config/Vextora"
  printf '[p2p]\nsignalServer=ws://127.0.0.1:8080/\nloopbackOnly=true\n' >"$work/config/Vextora/VMS.conf"
  list="$work/data/Vextora/VMS/p2p_clients.json"
  read_before=$(road_stream_uris "$work/camera3-requests.log")
  road_start_app LANG="$locale" DBUS_SESSION_BUS_ADDRESS="$bus" NO_AT_BRIDGE=1
  road_main_window

  # Vextora Connect: the third button from the right of the command bar.
  shot "$lang-window"
  eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/w/')"
  at=$(/usr/bin/python3 tests/ui/xvfb/command_bar_probe.py "$work/$lang-window.rgb" "$wX" "$wY" "$wWIDTH" 3) \
    || fail "the command bar has no Vextora Connect button: $at"
  xdotool mousemove $at click 1
  tries=0
  until dialog=$(titled "$title"); do
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || fail "Vextora Connect did not open"
    sleep 0.2
  done

  # The keyboard starts on the empty table; the id field is two tabs on, the code
  # field the next one, and Return is the dialog's default button (Add remote device).
  xdotool windowfocus --sync "$dialog"
  xdotool key Tab Tab
  xdotool type --delay 40 DEMOAGENT1
  xdotool key Tab
  xdotool type --delay 40 "$code"
  shot "$lang-typed"
  xdotool key Return
  timeout 30 sh -c "until grep -q DEMOAGENT1 '$list' 2>/dev/null; do sleep 0.2; done" \
    || fail "the agent was not added to $list"
  # The keyring keeps the code; the list does not.
  ! grep -q "$code" "$list" || fail "the code is in $list: $(cat "$list")"

  # "Connected": the status cell's green (#183B2B) inside the dialog.
  eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/d/')"
  tries=0
  while :; do
    shot "$lang-connected"
    green=$(/usr/bin/python3 tests/ui/xvfb/tile_probe.py count "$work/$lang-connected.rgb" 24 59 43 \
      "$dX" "$dY" "$((dX + dWIDTH))" "$((dY + dHEIGHT))" 6)
    [ "$green" -ge 400 ] && break
    tries=$((tries + 1))
    [ "$tries" -lt 180 ] || fail "the agent's row did not turn Connected"
    sleep 0.5
  done
  grep -q '"DEMOAGENT1"' "$work/signal-requests.jsonl" || fail "the signalling server saw no request for DEMOAGENT1"
  xdotool windowfocus --sync "$dialog"
  xdotool key Escape
  tries=0
  while titled "$title" >/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || fail "Escape did not close Vextora Connect"
    sleep 0.2
  done

  # Only the agent brings a camera: the tree's first row is the remote one, read
  # through the tunnel (the stream addresses of both profiles).
  road_wait_read $((read_before + 2)) 120 "$work/camera3-requests.log" \
    || fail "the remote camera was not read through the tunnel"
  road_wait_first_tree_row || fail "the tree shows no remote camera"
  # A camera of one channel is a single row; a double-click plays its channel.
  shot "$lang-tree"
  road_play_tree_row 1
  road_wait_bars "$out/p2p-connect-$lang-tile.png" "the remote tile" 60 || fail "no remote video on a tile"

  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

road en C.UTF-8 "Vextora Connect"
road zh zh_CN.UTF-8 "Vextora 远程连接"
echo "screenshots: $out/p2p-connect-*.png"
INNER
