#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
#
#   bash scripts/run-app.sh          on this machine's own network, among its cameras
#   bash scripts/run-app.sh --demo   inside a private network namespace with the camera
#                                    simulator and the RTSP test server as a demo camera
#                                    (what hand runs on development machines use)
#
# Other arguments are passed to the application. It needs a display; without one,
# run the script under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."

demo=0
args=()
for arg in "$@"; do
  if [ "$arg" = "--demo" ]; then demo=1; else args+=("$arg"); fi
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "run-app: no display. Run it under a virtual X server, for example:" >&2
  echo "    xvfb-run -a bash scripts/run-app.sh${1:+ $*}" >&2
  exit 1
fi

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DVX_BUILD_TESTS=OFF -DVX_BUILD_FUZZ=OFF >/dev/null
cmake --build build -j "$(nproc)" --target VextoraClient

if [ "$demo" -eq 0 ]; then
  exec ./build/VextoraClient "${args[@]+"${args[@]}"}"
fi

# Demo: loopback only, with multicast for WS-Discovery. The RTSP server serves test
# patterns on 8554, the camera simulator (user admin, password admin) answers on 8001
# and the discovery responder announces it; all of them end with the application. The
# event receiver listens on loopback, the namespace's only address.
exec unshare -n bash -c '
set -euo pipefail
ip link set lo up multicast on
ip route add 239.0.0.0/8 dev lo 2>/dev/null || true
ip -6 route add ff02::/16 dev lo table local 2>/dev/null || true
logs=$(mktemp -d /tmp/vx-demo-XXXXXX)
/usr/bin/python3 tests/peers/rtsp_server.py --port 8554 >"$logs/rtsp.log" 2>&1 &
rtsp=$!
/usr/bin/python3 tests/peers/camera_sim.py --port 8001 --user admin --password admin \
  --rtsp-url "rtsp://127.0.0.1:8554/h264" >"$logs/camera.log" 2>&1 &
camera=$!
/usr/bin/python3 tests/peers/wsd_responder.py --ipv4 127.0.0.1 --devices 1 >"$logs/wsd.log" 2>&1 &
wsd=$!
trap "kill $rtsp $camera $wsd 2>/dev/null || true" EXIT
echo "run-app: demo camera at http://127.0.0.1:8001/onvif/device_service (admin/admin), logs in $logs" >&2
status=0
./build/VextoraClient --event-address 127.0.0.1 "$@" || status=$?
exit $status
' bash "${args[@]+"${args[@]}"}"
