#!/bin/sh
# The device dialogs under Xvfb (1280x720) in a loopback-only network namespace,
# with a private HOME and XDG folders, against the camera simulator: each dialog
# opened by its command and read, the reboot question and the firmware progress
# box; the screenshots are kept.
#   config_dialogs_xvfb_test.sh <vx_config_dialogs_check> <VextoraClient.css> <source folder> <shots folder>
# Exits 77 (skipped) without root or without the tools.
set -eu
check=$1
sheet=$2
src=$3
out=$4
. "$(dirname "$0")/needs.sh"
xvfb_needs Xvfb xdotool unshare ip
mkdir -p "$out"
exec unshare -n /bin/sh -s "$check" "$sheet" "$src" "$out" <<'INNER'
set -eu
check=$1
sheet=$2
src=$3
out=$4
. "$src/tests/ui/xvfb/session_env.sh"

# The check stops and continues the simulator (its PID) to see requests time out.
/usr/bin/python3 "$src/tests/peers/camera_sim.py" --port 0 --auth digest >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
session_keep_pid "$sim_pid"
timeout 30 sh -c "until [ -s '$work/sim.out' ]; do sleep 0.1; done" || fail "the camera simulator did not start"
port=$(head -n 1 "$work/sim.out")
session_start_xvfb 1280x720
session_run timeout 240 "$check" "$sheet" "$port" "$sim_pid" "$out"
INNER
