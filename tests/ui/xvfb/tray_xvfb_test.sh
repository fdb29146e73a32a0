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
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
for tool in Xvfb xdotool trayer unshare ip; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed (scripts/install-deps.sh)"; exit 77; }
done
exec unshare -n /bin/sh -s "$check" "$sheet" <<'INNER'
set -eu
check=$1
sheet=$2
ip link set lo up
work=$(mktemp -d)
xvfb_pid=
tray_pid=
cleanup() {
  [ -n "$tray_pid" ] && kill "$tray_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
display=:$(( ($$ % 400) + 500 ))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
timeout 30 sh -c "until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done" \
  || { echo "FAIL: Xvfb did not start"; exit 1; }
trayer --edge top --align right --widthtype pixel --width 120 --height 28 --SetDockType true \
  >"$work/trayer.log" 2>&1 &
tray_pid=$!
status=0
env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=xcb "$check" "$sheet" || status=$?
[ "$status" = 0 ] || cat "$work/trayer.log"
exit "$status"
INNER
