#!/bin/sh
# The console's look under Xvfb (1280x720) in a loopback-only network namespace,
# with a private HOME and XDG folders: vx_look_check runs once in English and once
# in Chinese (the window held at its minimum size with whole bar texts, and the
# message boxes framed, without stock button icons); its screenshots are kept.
#   look_xvfb_test.sh <vx_look_check> <VextoraClient.css> <qm folder> <folder for the screenshots>
# Exits 77 (skipped) without root or without the tools.
set -eu
check=$1
sheet=$2
qm=$3
out=$4
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
for tool in Xvfb xdotool unshare ip; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
exec unshare -n /bin/sh -s "$check" "$sheet" "$qm" "$out" <<'INNER'
set -eu
check=$1
sheet=$2
qm=$3
out=$4
ip link set lo up
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
display=:$(( ($$ % 400) + 100 ))
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
timeout 30 sh -c "until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done" || fail "Xvfb did not start"

status=0
for lang in en zh; do
  locale=C.UTF-8
  [ "$lang" = zh ] && locale=zh_CN.UTF-8
  env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG="$locale" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
    QT_QPA_PLATFORM=xcb timeout 120 "$check" "$sheet" "$qm" "$out" "$lang" || status=1
done
exit $status
INNER
