#!/usr/bin/env bash
# The demo run as a newcomer starts it, under xvfb-run: the demo camera is
# discovered and read, and SIGTERM to the script ends every process it started.
# Usage: run_app_demo_test.sh <source folder> <build folder with VextoraClient>
set -u
src=$1
build=$2
[ "$(id -u)" -eq 0 ] || { echo "skip: needs root for the private network namespace"; exit 77; }
command -v xvfb-run >/dev/null && command -v unshare >/dev/null || { echo "skip: no xvfb-run or unshare"; exit 77; }
[ -x "$build/VextoraClient" ] || { echo "skip: no VextoraClient in $build"; exit 77; }

work=$(mktemp -d /tmp/vx-demo-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DBUS_SESSION_BUS_ADDRESS
cd "$src"
VX_BUILD_DIR="$build" setsid timeout 180 xvfb-run -a bash -c \
  "echo \$\$ > '$work/pid'; exec bash scripts/run-app.sh --demo --no-build" >"$work/out.log" 2>&1 &
runner=$!

fail() {
  echo "FAIL: $*"
  cat "$work/out.log"
  kill -KILL -- -"$runner" 2>/dev/null
  exit 1
}

# The script prints the login and its demo folder, then the camera's read is logged there.
demo=""
for _ in $(seq 600); do
  demo=$(sed -n 's/^run-app: logs and the demo settings in //p' "$work/out.log")
  [ -n "$demo" ] && grep -q "GetDeviceInformation" "$demo/camera-requests.log" 2>/dev/null && break
  sleep 0.1
done
grep -q "login: admin / admin" "$work/out.log" || fail "the login was not printed"
[ -n "$demo" ] && grep -q "GetDeviceInformation" "$demo/camera-requests.log" || fail "the demo camera was not read"
grep -q "probe ipv4" "$demo/wsd.log" || fail "no discovery probe reached the responder"

pid=$(cat "$work/pid")
sid=$(ps -o sid= -p "$pid" | tr -d ' ')
kill -TERM "$pid"
left=""
for _ in $(seq 200); do
  left=$(ps -eo sid=,pid=,args= | awk -v s="$sid" '$1 == s')
  [ -z "$left" ] && break
  sleep 0.1
done
[ -z "$left" ] || fail "processes left after SIGTERM: $left"
wait "$runner" 2>/dev/null
rm -rf "$demo"
echo "demo discovered and read the camera; SIGTERM left no process"
