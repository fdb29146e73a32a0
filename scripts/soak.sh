#!/usr/bin/env bash
# The soak: the application (the release build) under Xvfb in a private network
# namespace for MINUTES minutes (default 60) with five live tiles: the two channels
# of a remote camera reached through the stand-in agent (Vextora Connect), the two
# channels of a LAN camera, and a camera showing the walkers footage, counted on its
# tile with the contrast preview. The agent is killed (SIGKILL) and started again
# every 30 s, the signalling server every 5 minutes (the agent with it).
#
#   sudo bash scripts/soak.sh [MINUTES]
#
# Each minute prints the application's resident memory (VmRSS), threads and open
# descriptors, the load, and the agent restarts so far with their heal times: from
# the restart until both remote tiles show the bars again, after they lost them. At
# the end: whether every tile plays, and the counts of an export (Export CSV…)
# against the footage's truth for the rounds that went by. Exits 1 on a lost tile, a
# restart not healed before the next one, or a count off. VX_BUILD_DIR: the build
# folder (build/, as scripts/test.sh makes it); VX_SOAK_AGENT_EVERY: the seconds
# between restarts of the agent (30; 0: none, to tell their share of the memory);
# VX_SOAK_SIGNAL_EVERY: the seconds between restarts of the signalling server (300; a
# multiple of the agent's); VX_SOAK_APP_ENV: NAME=value words added to the
# application's environment (such as MALLOC_ARENA_MAX=2); VX_SOAK_OUT: the folder for
# the report (soak.log), the samples (soak.tsv), the screenshots and the logs (default
# a new one in /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
exe=$(realpath "${VX_BUILD_DIR:-build}/VextoraClient")
out=${VX_SOAK_OUT:-$(mktemp -d /tmp/vx-soak-XXXXXX)}
[ -x "$exe" ] || { echo "soak: no $exe; build it: cmake -S . -B build -G Ninja && cmake --build build --target VextoraClient" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "soak: needs root for a private network namespace (unshare -n)" >&2; exit 1; }
for tool in Xvfb xdotool ffmpeg unshare ip node; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done
. scripts/lib/remote_site.sh
missing=$(remote_site_missing)
[ -z "$missing" ] || { echo "soak: the remote site lacks $missing" >&2; exit 1; }
mkdir -p "$out"
echo "soak: $minutes minutes of $exe; report in $out/soak.log"
unshare -n /bin/sh ${VX_SOAK_TRACE:+-x} -s "$exe" "$out" "$minutes" <<'INNER' 2>&1 | tee "$out/soak.log"
set -eu
exe=$1
out=$2
minutes=$3
agent_every=${VX_SOAK_AGENT_EVERY:-30}
. tests/ui/xvfb/road_env.sh
. scripts/lib/remote_site.sh
keep_logs() { cp "$work"/*.log "$work"/*.csv "$out/" 2>/dev/null || true; }
fail() {
  echo "FAIL: $*"
  [ -z "${DISPLAY:-}" ] || ffmpeg -nostdin -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" \
    -frames:v 1 "$out/soak-failed.png" || true
  keep_logs
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    echo "window $w: $(xdotool getwindowname "$w" 2>/dev/null) $(xdotool getwindowgeometry "$w" 2>/dev/null | tr '\n' ' ')"
  done
  tail -n 30 "$work/app.log" 2>/dev/null || true
  exit 1
}
. tests/ui/xvfb/counting_steps.sh
now() { cut -d' ' -f1 /proc/uptime; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# The footage, its truth for the line drawn through the centre, and a counting
# package, so that no file dialog asks for one.
loop_ms=16000
/usr/bin/python3 tests/peers/footage/make_footage.py "$work/walkers.mp4" --seconds $((loop_ms / 1000)) </dev/null \
  >"$work/footage.log" 2>&1 || fail "make_footage.py failed"
truth=$(/usr/bin/python3 -c 'import json, sys; c = json.load(open(sys.argv[1]))["lines"]["centre"]
print(c["in"], c["out"])' "$work/walkers.mp4.truth.json") || fail "the footage's truth names no centre line"
/usr/bin/python3 tests/analytics/gen_yolox_ncnn.py --out "$work/people" </dev/null >"$work/package.log" 2>&1 \
  || fail "gen_yolox_ncnn.py failed"

# One RTSP server for every camera (their bars and the footage); the LAN camera of
# two channels on 8001 and the footage camera on 8002, both named by discovery; the
# remote site with a camera of two channels on 8003, reached only through the agent.
/usr/bin/python3 tests/peers/rtsp_server.py --port 8554 --footage "$work/walkers.mp4" >"$work/rtsp.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 tests/peers/camera_sim.py --port 8001 --auth none --channels 2 \
  --rtsp-url "rtsp://127.0.0.1:8554/{profile}" --log "$work/camera1.jsonl" >"$work/camera1.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 tests/peers/camera_sim.py --port 8002 --auth none --channels 1 \
  --rtsp-url "rtsp://127.0.0.1:8554/footage" --log "$work/camera2.jsonl" >"$work/camera2.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 tests/peers/wsd_responder.py --ipv4 192.0.2.1 --xaddr-host 127.0.0.1 --devices 2 \
  >"$work/wsd.log" 2>&1 </dev/null &
pids="$pids $!"
track() { pids="$pids $1"; last_pid=$1; }
code=$(remote_site_code)
remote_site_channels=2 remote_site_start "$work" "$code" track || fail "the signalling server did not start"
signal_pid=$remote_site_signal
agent_pid=$last_pid

# The agent is known with its code (in the list: there is no keyring here), and the
# signalling server is set.
mkdir -p "$work/config/Vextora" "$work/data/Vextora/VMS"
printf '{"p2p_clients": [{"id": "DEMOAGENT1", "verify": "%s", "enabled": true}]}\n' "$code" \
  >"$work/data/Vextora/VMS/p2p_clients.json"
printf '[p2p]\nsignalServer=ws://127.0.0.1:8080/\nloopbackOnly=true\n\n[aiAnalytics]\nv1\\modelManifest=%s\n' \
  "$work/people/model.json" >"$work/config/Vextora/VMS.conf"

timeout 60 sh -c "until ffmpeg -nostdin -loglevel error -rtsp_transport tcp -i rtsp://127.0.0.1:8554/Profile_1_1 \
  -frames:v 1 -f rawvideo -pix_fmt rgb24 -y '$work/ref.rgb' 2>/dev/null; do sleep 0.5; done" || fail "ffmpeg could not decode the bars"

road_start_xvfb 500
# No session bus: nothing is started behind the application (an activated keyring
# would ask for a password on the screen); the code stays in the list.
# shellcheck disable=SC2086 # NAME=value words
road_start_app NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" ${VX_SOAK_APP_ENV:-}
road_main_window
echo "application PID $app_pid"
# Each camera read: the stream addresses of both profiles of each channel.
road_wait_read 4 120 "$work/camera1.jsonl" || fail "the LAN camera was not read"
road_wait_read 2 120 "$work/camera2.jsonl" || fail "the footage camera was not read"
road_wait_read 4 180 "$work/camera3-requests.log" || fail "the remote camera was not read through the tunnel"
road_wait_first_tree_row || fail "the tree shows no device"
tries=0
until [ "$(tree_rows | wc -l)" -ge 3 ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 150 ] || fail "the tree does not show the three cameras"
  sleep 0.2
done
road_grab "$out/soak-tree.png"
# The tiles take the screen's width (the window may be wider), six of them (three
# by two: the layout bar's third button, 666 px from the window's left edge). The
# tree lists Cam1 (LAN, two channels), Cam2 (LAN, the footage) and Remote Lobby (two
# channels); a double-click on a channel's row plays it on the next free tile: the
# remote channels take the first two tiles, the LAN ones the next two and the
# footage the fifth.
xdotool windowsize --sync "$window" 1280 780 || true
eval "$(xdotool getwindowgeometry --shell "$window")"
row_x=$((X + 70))
xdotool mousemove $((X + 666)) $((Y + HEIGHT - 54)) click 1
# Expands the device on the row $1 until the tree shows $2 rows.
expand_row() {
  xdotool mousemove "$row_x" "$(tree_rows | sed -n "$1p")" click 1
  tries=0
  until [ "$(tree_rows | wc -l)" -ge "$2" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || fail "the device row $1 did not expand"
    xdotool key Right
    sleep 0.2
  done
}
# Waits until $1 tiles show the bars.
wait_bar_tiles() {
  tries=0
  until road_grab "$work/shot.png" "$work/shot.rgb" &&
      [ "$(/usr/bin/python3 tests/ui/xvfb/tile_probe.py tiles "$work/shot.rgb" "$work/ref.rgb" | wc -l)" -ge "$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 60 ] || fail "$2"
    sleep 1
  done
}
expand_row 3 5
road_play_tree_row 4 20
sleep 1
road_play_tree_row 5 20
wait_bar_tiles 2 "the remote channels do not play"
expand_row 1 7
road_play_tree_row 2 20
sleep 1
road_play_tree_row 3 20
wait_bar_tiles 4 "the LAN channels do not play"
road_play_tree_row 4
xdotool mousemove 1270 790
# The new layout widened the window again.
sleep 2
xdotool windowsize --sync "$window" 1280 780 || true
sleep 2
counting_find_footage 200
road_grab "$out/soak-start.png" "$work/shot.rgb"
tiles() {
  road_grab "$work/poll.png" "$work/poll.rgb" 2>/dev/null &&
    nice -n 19 /usr/bin/python3 tests/ui/xvfb/tile_probe.py tiles "$work/poll.rgb" "$work/ref.rgb"
}
tiles >"$work/tiles.txt"
[ "$(wc -l <"$work/tiles.txt")" -eq 4 ] || fail "not four tiles of bars: $(cat "$work/tiles.txt")"
echo "tiles of bars:"
cat "$work/tiles.txt"
# How many tiles show the bars now; the window is kept to the screen's width (a new
# layout or overlay widens it).
showing() {
  xdotool windowsize "$window" 1280 780 2>/dev/null || true
  tiles | wc -l
}

# Counting: the line through the footage's centre, and the contrast preview started
# just after a round of walkers (the footage loops every 16 s).
counting_draw_line
counting_start_preview "Start counting"
echo "counting started"

# The soak. Every 30 s the agent is killed and started again, every 5 minutes the
# signalling server too. After each restart the remote tiles are watched: lost
# (fewer than the four tiles of bars: the LAN ones stay) and healed (four again); the heal time runs
# from the restart. Each minute a sample of /proc.
t0=$(now)
signal_every=${VX_SOAK_SIGNAL_EVERY:-300}
next_agent=$agent_every next_signal=$signal_every next_sample=0 minute=0
agent_restarts=0 signal_restarts=0 healed=0 unhealed=0 unlost=0 heals=""
pending=0 lost=0 restart_at=0
printf 'minute\trss_kb\tthreads\tfds\tload1\tagent_restarts\tsignal_restarts\thealed\tmax_heal_s\n' >"$out/soak.tsv"
# Closes the watch of the last restart before the next one.
close_watch() {
  [ "$pending" = 1 ] || return 0
  if [ "$lost" = 1 ]; then
    unhealed=$((unhealed + 1))
    echo "restart at $(printf %.0f "$restart_at") s: the remote tiles did not heal before the next restart"
    road_grab "$out/soak-unhealed-$unhealed.png" 2>/dev/null || true
  else
    unlost=$((unlost + 1))
  fi
  pending=0
}
while :; do
  t=$(since "$t0")
  ts=${t%.*}
  [ "$ts" -lt $((minutes * 60)) ] || break
  if [ "$ts" -ge "$next_sample" ]; then
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$app_pid/status")
    threads=$(awk '/^Threads/ { print $2 }' "/proc/$app_pid/status")
    fds=$(ls "/proc/$app_pid/fd" | wc -l)
    load=$(cut -d' ' -f1 /proc/loadavg)
    max=$(printf '%s\n' $heals | sort -n | tail -n 1)
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$minute" "$rss" "$threads" "$fds" "$load" "$agent_restarts" \
      "$signal_restarts" "$healed" "${max:--}" >>"$out/soak.tsv"
    echo "minute $minute: RSS $rss kB, threads $threads, fds $fds, load $load; restarts: agent $agent_restarts, signalling $signal_restarts; healed $healed (max ${max:--} s), not healed $unhealed, not lost $unlost"
    minute=$((minute + 1))
    next_sample=$((minute * 60))
  fi
  if [ "$agent_every" -gt 0 ] && [ "$ts" -ge "$next_agent" ]; then
    close_watch
    kill -KILL "$agent_pid" 2>/dev/null || true
    wait "$agent_pid" 2>/dev/null || true
    if [ "$ts" -ge "$next_signal" ]; then
      kill -KILL "$signal_pid" 2>/dev/null || true
      wait "$signal_pid" 2>/dev/null || true
      remote_site_start_signal "$work" "$code" track || fail "the signalling server did not start again"
      signal_pid=$remote_site_signal
      signal_restarts=$((signal_restarts + 1))
      next_signal=$((next_signal + signal_every))
    fi
    remote_site_start_agent "$work" "$code" track
    agent_pid=$last_pid
    agent_restarts=$((agent_restarts + 1))
    restart_at=$(since "$t0")
    pending=1 lost=0
    next_agent=$((next_agent + agent_every))
  fi
  if [ "$pending" = 1 ]; then
    n=$(showing)
    if [ "$n" -lt 4 ]; then
      lost=1
    elif [ "$lost" = 1 ]; then
      heal=$(awk -v a="$restart_at" -v b="$(since "$t0")" 'BEGIN { printf "%.1f", b - a }')
      heals="$heals $heal"
      healed=$((healed + 1))
      pending=0
      echo "restart $agent_restarts at $(printf %.0f "$restart_at") s healed in $heal s"
    fi
  else
    sleep 1
  fi
done
close_watch

# The end: every tile plays (the remote ones get the back-off's longest wait and
# the tile's reattach to come back from the last restart), and the counts of an
# export taken in the empty scene against the truth for the rounds since the start.
tries=0
until [ "$(showing)" -ge 4 ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 30 ] || break
  sleep 1
done
playing=$(showing)
road_grab "$out/soak-end.png" "$work/end.rgb"
footage=$(nice -n 19 /usr/bin/python3 tests/ui/xvfb/counting_probe.py video "$work/end.rgb" || true)
echo "at the end: $playing of 4 tiles show the bars; the footage at ${footage:-nowhere}"
wait_walkers on
counting_export "$work/counts.csv" "Export counting preview"
cp "$work/counts.csv" "$out/"
set -- $(counting_totals "$work/counts.csv" 0)
cin=$1 cout=$2 end_ms=$3 frames=$4 gaps=$5
# The export comes in the empty scene after a round, as the start did: the walkers
# leave 8.9 s into a round, so the run lasted whole rounds give or take the 7 s of
# the empty scene (how late each screen check saw it empty): the nearest whole number.
loops=$(( (end_ms + loop_ms / 2) / loop_ms ))
set -- $truth
want_in=$(($1 * loops)) want_out=$(($2 * loops))
echo "counts IN $cin OUT $cout over $loops rounds ($end_ms ms, $frames frames analysed, $gaps gaps); the truth: IN $want_in OUT $want_out"
[ "$empty" = 1 ] || echo "the export came after walkers of the next round appeared: its counts may hold some of them"

# Flat: each figure at the end within 5 % of its value at minute 5 (the first when
# the soak is shorter).
base=$(awk -F'\t' 'NR > 1 && ($1 == 5 || NR == 2) { line = $0 } END { print line }' "$out/soak.tsv")
last=$(tail -n 1 "$out/soak.tsv")
flat=$(printf '%s\n%s\n' "$base" "$last" | awk -F'\t' 'NR == 1 { r = $2; t = $3; f = $4 }
  NR == 2 { ok = ($2 <= r * 1.05 && $2 >= r * 0.95 && $3 <= t * 1.05 && $3 >= t * 0.95 && $4 <= f * 1.05 && $4 >= f * 0.95)
    printf "RSS %d -> %d kB (%+.1f %%), threads %d -> %d, fds %d -> %d: %s\n", r, $2, ($2 - r) * 100 / r, t, $3, f, $4,
      ok ? "flat" : "NOT flat" }')
max=$(printf '%s\n' $heals | sort -n | tail -n 1)
echo "== soak of $minutes minutes"
echo "from minute $(echo "$base" | cut -f1) to $(echo "$last" | cut -f1): $flat"
echo "restarts: agent $agent_restarts (signalling $signal_restarts with it); healed $healed, heal times $(printf '%s\n' $heals | sort -n | tr '\n' ' ')(max ${max:--} s); not healed before the next restart $unhealed; tiles not seen losing their bars $unlost"
echo "tiles playing at the end: $playing of 4 bars tiles, footage ${footage:+shown}${footage:-missing}"
echo "counts: IN $cin OUT $cout, truth IN $want_in OUT $want_out"
keep_logs
verdict=0
case "$flat" in *"NOT flat"*) verdict=1 ;; esac
[ "$unhealed" = 0 ] || verdict=1
[ "$playing" = 4 ] && [ -n "$footage" ] || verdict=1
[ "$cin $cout" = "$want_in $want_out" ] || verdict=1
[ "$verdict" = 0 ] && echo "PASS" || echo "FAIL"
exit "$verdict"
INNER
