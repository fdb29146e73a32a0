#!/bin/sh
# The tray icon under Xvfb with Debian's trayer as the tray host, in a
# loopback-only network namespace with a private HOME and XDG folders: the window
# (tray_click_check, in-process on xcb) is minimised, xdotool clicks the icon and
# the window must come back active. The window wears the console's sheet, so it has
# the size operators see (it leaves the tray at the top right free).
#   tray_xvfb_test.sh <tray_click_check> <VextoraClient.css>
# Exits 77 (skipped) without root, without the tools, or when no tray host came up.
set -eu
check=$1
sheet=$2
. "$(dirname "$0")/needs.sh"
xvfb_needs Xvfb xdotool trayer unshare ip
exec unshare -n /bin/sh -s "$check" "$sheet" "$(dirname "$0")" <<'INNER'
set -eu
check=$1
sheet=$2
. "$3/session_env.sh"
session_start_xvfb 1024x768 500
trayer --edge top --align right --widthtype pixel --width 120 --height 28 --SetDockType true \
  >"$work/trayer.log" 2>&1 &
session_keep_pid $!
status=0
session_run "$check" "$sheet" || status=$?
[ "$status" = 0 ] || cat "$work/trayer.log"
exit "$status"
INNER
