# The demo's remote site, shared by scripts/run-app.sh --demo and the Xvfb road that
# connects to it. POSIX sh; sourced from the source folder inside the private network
# namespace (the ports are fixed).
#   remote_site_missing [PEERS]
#       prints one line per thing the remote site's peers lack (node, or the node
#       packages of the folder PEERS, tests/peers/p2p when not given), each with the
#       command that installs it; prints nothing when the site can start
#   remote_site_code
#       prints a fresh six-digit verification code for the agent DEMOAGENT1
#   remote_site_start FOLDER CODE TRACK [signal.mjs options]
#       starts the one-channel camera "Remote Lobby" on 8003 (login admin/admin, its
#       streams on the RTSP server at 8554), the signalling stand-in on 8080 knowing
#       DEMOAGENT1 by CODE, and the agent DEMOAGENT1 offering that camera through the
#       tunnel. Logs and the agent's device list go into FOLDER (camera3.log,
#       camera3-requests.log, signal.log, agent.log, remote-devices.json). TRACK is a
#       command called with the PID of each process started, in order, so that the
#       caller stops them. Returns 1 when the signalling server did not start listening
#       within 60 s (the agent is started all the same).

remote_site_missing() {
  remote_site_peers=${1:-tests/peers/p2p}
  if ! command -v node >/dev/null 2>&1; then
    echo "Node.js (node) for the signalling server and the agent; install it with: bash scripts/install-deps.sh"
    return 0
  fi
  # The one package the peers import; resolved as they resolve it, from their folder.
  if ! (cd "$remote_site_peers" 2>/dev/null &&
    node --input-type=module -e "await import('node-datachannel')" >/dev/null 2>&1 </dev/null); then
    echo "the node packages of $remote_site_peers (node-datachannel); install them with: bash scripts/install-deps.sh (or: npm ci --prefix $remote_site_peers)"
  fi
}

remote_site_code() {
  od -An -N4 -tu4 /dev/urandom | tr -d ' ' | cut -c1-6
}

remote_site_start() {
  remote_site_dir=$1
  remote_site_verify=$2
  remote_site_track=$3
  shift 3
  /usr/bin/python3 tests/peers/camera_sim.py --port 8003 --user admin --password admin --channels 1 \
    --rtsp-url "rtsp://127.0.0.1:8554/{profile}" --log "$remote_site_dir/camera3-requests.log" \
    >"$remote_site_dir/camera3.log" 2>&1 </dev/null &
  "$remote_site_track" $!
  cat >"$remote_site_dir/remote-devices.json" <<EOF
[{"uuid": "demo-remote-lobby", "name": "Remote Lobby", "manufacturer": "Vextora", "model": "SIM-1",
  "ip": "127.0.0.1", "port": 8003, "xaddr": "http://127.0.0.1:8003/onvif/device_service",
  "auth": {"user": "admin", "pass": "admin"},
  "profiles": [{"uri": "rtsp://p2p://demo-remote-lobby/Profile_1_1", "name": "main", "token": "Profile_1_1"},
               {"uri": "rtsp://p2p://demo-remote-lobby/Profile_1_2", "name": "sub", "token": "Profile_1_2"}]}]
EOF
  node tests/peers/p2p/signal.mjs --port 8080 --codes "DEMOAGENT1=$remote_site_verify" "$@" \
    >"$remote_site_dir/signal.log" 2>&1 </dev/null &
  remote_site_signal=$!
  "$remote_site_track" "$remote_site_signal"
  # The agent connects once: it starts when the server listens (its first line), or
  # at once when the server has died.
  remote_site_listening=1
  remote_site_tries=0
  until [ -s "$remote_site_dir/signal.log" ]; do
    remote_site_tries=$((remote_site_tries + 1))
    if [ "$remote_site_tries" -ge 600 ] || ! kill -0 "$remote_site_signal" 2>/dev/null; then
      remote_site_listening=0
      break
    fi
    sleep 0.1
  done
  node tests/peers/p2p/agent.mjs --loopback --signal ws://127.0.0.1:8080/ --id DEMOAGENT1 \
    --code "$remote_site_verify" --devices "$remote_site_dir/remote-devices.json" \
    --rtsp-base rtsp://admin:admin@127.0.0.1:8554 >"$remote_site_dir/agent.log" 2>&1 </dev/null &
  "$remote_site_track" $!
  [ "$remote_site_listening" = 1 ]
}
