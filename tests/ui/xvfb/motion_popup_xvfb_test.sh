#!/bin/sh
# The motion pop-up under Xvfb (1280x720) with a window manager (openbox), in a
# loopback-only network namespace with folders of its own: above the maximized main
# window and a modal dialog being typed in, without the keyboard, and closed by its
# own close button; the screenshots are kept.
#   motion_popup_xvfb_test.sh <vx_motion_popup_check> <VextoraClient.css> <source folder> <shots folder>
# Exits 77 (skipped) without root or without the tools.
set -eu
check=$1
sheet=$2
src=$3
out=$4
. "$(dirname "$0")/needs.sh"
xvfb_needs Xvfb xdotool xprop unshare ip openbox
mkdir -p "$out"
exec unshare -n /bin/sh -s "$check" "$sheet" "$src" "$out" <<'INNER'
set -eu
check=$1
sheet=$2
src=$3
out=$4
. "$src/tests/ui/xvfb/session_env.sh"
session_start_xvfb 1280x720
openbox --sm-disable >"$work/openbox.log" 2>&1 &
session_keep_pid $!
timeout 30 sh -c "until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.2; done" \
  || fail "openbox did not start"
session_archive_choice_made
session_run timeout 240 "$check" "$sheet" "$out"
INNER
