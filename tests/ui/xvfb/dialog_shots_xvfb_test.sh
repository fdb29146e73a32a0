#!/bin/sh
# The application dialogs under Xvfb with a private HOME and XDG folders, inside a
# loopback-only network namespace; vx_dialog_shots checks them and keeps the
# screenshots.
#   dialog_shots_xvfb_test.sh <vx_dialog_shots> <VextoraClient.css> <folder for the screenshots>
# Exits 77 (skipped) without root or without the tools.
set -eu
check=$1
sheet=$2
out=$3
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
for tool in Xvfb xdotool unshare ip; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
exec unshare -n /bin/sh -s "$check" "$sheet" "$out" <<'INNER'
set -eu
check=$1
sheet=$2
out=$3
ip link set lo up
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
display=:$(( ($$ % 400) + 100 ))
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
timeout 30 sh -c "until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done" || fail "Xvfb did not start"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
"$check" "$sheet" "$out"
INNER
