#!/bin/sh
# The live event centre's tabs, Live stream usage, a confirmed source check and a
# tile with motion notifications on, grabbed in-process by their tests on a real X
# server (Xvfb) inside a loopback-only network namespace; the pictures stay in the
# folder given (xvfb-shots/).
#   live_figures_shots_xvfb_test.sh <vx_ui_tests> <folder for the screenshots> [display number]
# Exits 77 (skipped) without root or without the tools.
set -eu
tests=$1
out=$2
number=${3:-}
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
for tool in Xvfb xdotool unshare ip; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)
exec unshare -n /bin/sh -s "$tests" "$out" "$number" <<'INNER'
set -eu
tests=$1
out=$2
number=$3
ip link set lo up
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -n "$number" ] || number=$(( ($$ % 400) + 100 ))
display=:$number
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
timeout 30 sh -c "until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done" || fail "Xvfb did not start"
names="live-event-center-connections live-event-center-events live-stream-usage source-check-confirmed motion-alert-armed motion-alert-button-on"
for name in $names; do rm -f "$out/$name.png"; done
VX_TEST_QPA_PLATFORM=xcb VX_SHOTS_DIR="$out" SDL_AUDIODRIVER=dummy "$tests" --gtest_filter='LiveEventCenter.WindowOverStoredHistory:LiveEventCenter.CameraEventsRedrawThePanel:LiveMediaUsage.RowsFollowRealStreams:SourceCheck.SingleProfileCameraConfirmsVideoWithoutAudio:OnvifClientMotion.ToolbarButtonArmsNotificationsOncePerEpisode' \
  || fail "the tests that take the pictures failed"
for name in $names; do
  [ -s "$out/$name.png" ] || fail "no $name.png"
done
echo "pictures in $out"
INNER
