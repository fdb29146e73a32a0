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
#       within 60 s (the agent is started all the same). With remote_site_channels set
#       to N the camera has N channels (default 1), each advertised by the agent.
#   remote_site_start_signal FOLDER CODE TRACK [signal.mjs options]
#   remote_site_start_agent FOLDER CODE TRACK
#       start only the signalling server (returning 1 unless it listens within 60 s)
#       or only the agent, as remote_site_start does, for a caller that restarts them
#       (each start appends to the same log)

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
  remote_site_profiles=""
  remote_site_channel=1
  while [ "$remote_site_channel" -le "${remote_site_channels:-1}" ]; do
    remote_site_token="Profile_${remote_site_channel}_"
    remote_site_profiles="$remote_site_profiles${remote_site_profiles:+,
               }{\"uri\": \"rtsp://p2p://demo-remote-lobby/${remote_site_token}1\", \"name\": \"main\", \"token\": \"${remote_site_token}1\"},
               {\"uri\": \"rtsp://p2p://demo-remote-lobby/${remote_site_token}2\", \"name\": \"sub\", \"token\": \"${remote_site_token}2\"}"
    remote_site_channel=$((remote_site_channel + 1))
  done
  /usr/bin/python3 tests/peers/camera_sim.py --port 8003 --user admin --password admin \
    --channels "${remote_site_channels:-1}" \
    --rtsp-url "rtsp://127.0.0.1:8554/{profile}" --log "$remote_site_dir/camera3-requests.log" \
    >"$remote_site_dir/camera3.log" 2>&1 </dev/null &
  "$3" $!
  cat >"$remote_site_dir/remote-devices.json" <<EOF
[{"uuid": "demo-remote-lobby", "name": "Remote Lobby", "manufacturer": "Vextora", "model": "SIM-1",
  "ip": "127.0.0.1", "port": 8003, "xaddr": "http://127.0.0.1:8003/onvif/device_service",
  "auth": {"user": "admin", "pass": "admin"},
  "profiles": [$remote_site_profiles]}]
EOF
  remote_site_listening=1
  remote_site_start_signal "$@" || remote_site_listening=0
  remote_site_start_agent "$1" "$2" "$3"
  [ "$remote_site_listening" = 1 ]
}

remote_site_start_signal() {
  remote_site_dir=$1
  remote_site_verify=$2
  remote_site_track=$3
  shift 3
  remote_site_lines=$(cat "$remote_site_dir/signal.log" 2>/dev/null | grep -c . || true)
  node tests/peers/p2p/signal.mjs --port 8080 --codes "DEMOAGENT1=$remote_site_verify" "$@" \
    >>"$remote_site_dir/signal.log" 2>&1 </dev/null &
  remote_site_signal=$!
  "$remote_site_track" "$remote_site_signal"
  # The agent connects once: it starts when the server listens (a new line in its
  # log), or at once when the server has died.
  remote_site_tries=0
  until [ "$(grep -c . "$remote_site_dir/signal.log")" -gt "${remote_site_lines:-0}" ]; do
    remote_site_tries=$((remote_site_tries + 1))
    if [ "$remote_site_tries" -ge 600 ] || ! kill -0 "$remote_site_signal" 2>/dev/null; then
      return 1
    fi
    sleep 0.1
  done
}

remote_site_start_agent() {
  node tests/peers/p2p/agent.mjs --loopback --signal ws://127.0.0.1:8080/ --id DEMOAGENT1 \
    --code "$2" --devices "$1/remote-devices.json" \
    --rtsp-base rtsp://admin:admin@127.0.0.1:8554 >>"$1/agent.log" 2>&1 </dev/null &
  "$3" $!
}
