# Shared set-up of the end-to-end scripts that run the application under Xvfb in
# a private network namespace. Sourced inside the namespace, from the source
# folder, with $exe (the application) and $out (the screenshot folder) set:
#   . tests/ui/xvfb/road_env.sh
# Gives what tests/ui/xvfb/session_env.sh gives ($work, $pids, $app_pid, fail,
# session_*), and: the veth pair 192.0.2.1 <-> 192.0.2.2 with multicast routed
# over it; road_grab; road_text_rows; tree_rows; road_start_peers; road_wait_peers;
# road_start_xvfb; road_start_app; road_main_window; road_wait_read;
# road_wait_first_tree_row; road_expand_first_device; road_play_tree_row;
# road_reference_bars; road_wait_bars.

. tests/ui/xvfb/session_env.sh
. tests/ui/xvfb/main_window.sh

ip link add vxe0 type veth peer name vxe1
ip addr add 192.0.2.1/24 dev vxe0
ip addr add 192.0.2.2/24 dev vxe1
ip link set vxe0 up multicast on
ip link set vxe1 up multicast on
ip route add 239.0.0.0/8 dev vxe1

# The screen as the PNG $1 and, when $2 is given, as raw rgb24 in $2.
road_grab() {
  ffmpeg -nostdin -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 "$1"
  [ -z "${2:-}" ] || ffmpeg -nostdin -loglevel error -y -i "$1" -f rawvideo -pix_fmt rgb24 "$2"
}

# The centre y of each line of text in a list on the screen, top down: pixel rows
# of its column x $1+30 .. $1+250 between the screen rows $2 and $3 with pixels far
# from that row's most common colour (its background, or the selection's).
road_text_rows() {
  ffmpeg -nostdin -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$work/rows.rgb" || return 0
  /usr/bin/python3 - "$work/rows.rgb" "$1" "$2" "$3" <<'PY'
import sys
from collections import Counter
data = open(sys.argv[1], "rb").read()
x0, top, bottom, W = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), 1280
def ink(y):
    row = [data[(y * W + x) * 3:(y * W + x) * 3 + 3] for x in range(x0 + 30, x0 + 250)]
    ground = Counter(row).most_common(1)[0][0]
    return sum(1 for p in row if sum(abs(a - b) for a, b in zip(p, ground)) > 90)
start = None
for y in range(top, bottom):
    if ink(y) >= 2:
        start = y if start is None else start
    elif start is not None:
        if y - start >= 5:
            print((start + y - 1) // 2)
        start = None
PY
}

# The rows of the main window's device tree: the scan starts below the section tabs
# and the camera filter row above the tree. $X and $Y: the window's origin.
tree_rows() {
  road_text_rows "$X" $((Y + 209)) $((Y + 640))
}

# The road's peers on fixed ports: the RTSP server on 8554; a two-channel
# simulator without login on 8001, its streams on that server and its requests
# logged to $work/requests.jsonl (the arguments are added to its options); and the
# discovery responder on 192.0.2.1 naming the simulator.
road_start_peers() {
  /usr/bin/python3 tests/peers/rtsp_server.py --port 8554 >"$work/rtsp.log" 2>&1 &
  pids="$pids $!"
  /usr/bin/python3 tests/peers/camera_sim.py --port 8001 --auth none --channels 2 "$@" \
    --rtsp-url "rtsp://127.0.0.1:8554/{profile}" --log "$work/requests.jsonl" >"$work/camera.log" 2>&1 &
  pids="$pids $!"
  /usr/bin/python3 tests/peers/wsd_responder.py --ipv4 192.0.2.1 --xaddr-host 127.0.0.1 --devices 1 \
    >"$work/wsd.log" 2>&1 </dev/null &
  pids="$pids $!"
}

# Both peers of road_start_peers (or of the road's own start) are up once the camera
# simulator and the RTSP server have printed their first line.
road_wait_peers() {
  timeout 60 sh -c "until grep -q . '$work/camera.log' && grep -q . '$work/rtsp.log'; do sleep 0.2; done" \
    || fail "no camera or no RTSP server"
}

# A 1280x800 Xvfb on a display of its own (the number from $1, default 100, plus
# this shell's PID, or VX_XVFB_DISPLAY), exported as DISPLAY once it answers.
road_start_xvfb() {
  session_start_xvfb 1280x800 "${1:-100}"
}

# Starts the application with private home and XDG folders under $work; the
# arguments are extra environment assignments. Its PID goes to $app_pid.
road_start_app() {
  session_archive_choice_made
  session_start "$@" "$exe" --event-address 192.0.2.2 >"$work/app.log" 2>&1
}

# Waits for the main window, moves it to the screen's corner and sets $window.
road_main_window() {
  main_window || fail "no application window"
  xdotool windowmove --sync "$window" 0 0 || true
  eval "$(xdotool getwindowgeometry --shell "$window")"
}

# How many stream addresses the camera handed out (its requests log, $1, by default
# the simulator's of road_start_peers).
road_stream_uris() {
  cat "${1:-$work/requests.jsonl}" 2>/dev/null | grep -c GetStreamUri || true
}

# Waits until the camera handed out $1 stream addresses: its read ends with one for
# each profile. $2: the seconds to wait (60); $3: its requests log. Returns 1 when
# they did not come.
road_wait_read() {
  road_wait_tries=0
  until [ "$(road_stream_uris "${3:-}")" -ge "$1" ]; do
    road_wait_tries=$((road_wait_tries + 1))
    [ "$road_wait_tries" -lt $((${2:-60} * 5)) ] || return 1
    sleep 0.2
  done
}

# Waits up to 60 s until the main window's device tree shows its first row. Sets $X
# and $Y to the window's origin, $row_x to the x where its rows are clicked and
# $first_row_y to the first row's centre; returns 1 when no row showed.
road_wait_first_tree_row() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  row_x=$((X + 70))
  road_wait_tries=0
  until first_row_y=$(tree_rows | sed -n 1p) && [ -n "$first_row_y" ]; do
    road_wait_tries=$((road_wait_tries + 1))
    [ "$road_wait_tries" -lt 300 ] || return 1
    sleep 0.2
  done
}

# The device row is the tree's first row: selects it and expands it (Right does so
# once the read put its channel rows in) until the tree shows its first channel row.
road_expand_first_device() {
  road_wait_first_tree_row || fail "the tree shows no device row"
  xdotool mousemove "$row_x" "$first_row_y" click 1
  road_wait_tries=0
  until [ "$(tree_rows | wc -l)" -ge 2 ]; do
    road_wait_tries=$((road_wait_tries + 1))
    [ "$road_wait_tries" -lt 150 ] || fail "the device row did not expand to its channel rows"
    xdotool key Right
    sleep 0.2
  done
}

# A double-click on the tree's row $1 (counted from 1), $2 pixels right of where
# device rows are clicked (channel rows are indented): a channel's row, or a
# one-channel camera's, plays it on a tile.
road_play_tree_row() {
  xdotool mousemove "$((row_x + ${2:-0}))" "$(tree_rows | sed -n "$1p")" click --repeat 2 --delay 60 1
}

# The colour bars of the simulator's first profile as ffmpeg decodes them from the
# RTSP server, in $work/ref.rgb.
road_reference_bars() {
  ffmpeg -nostdin -loglevel error -rtsp_transport tcp -i rtsp://127.0.0.1:8554/Profile_1_1 -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 -y "$work/ref.rgb" || fail "ffmpeg could not decode the stream"
}

# Grabs the screen into the PNG $1 (and $work/shot.rgb) until it shows the bars of
# $work/ref.rgb in $2 ("the tile"); prints what the check found. $3: the seconds to
# try (20). Returns 1 when they did not show.
road_wait_bars() {
  road_wait_tries=0
  until road_grab "$1" "$work/shot.rgb" &&
      /usr/bin/python3 tests/ui/xvfb/bars_on_screen.py "$work/ref.rgb" "$work/shot.rgb" "$2" >"$work/check.log" 2>&1; do
    road_wait_tries=$((road_wait_tries + 1))
    [ "$road_wait_tries" -lt $((${3:-20} * 2)) ] || { cat "$work/check.log"; return 1; }
    sleep 0.5
  done
  cat "$work/check.log"
}
