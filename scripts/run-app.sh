#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it inside a private
# network namespace (it sends WS-Discovery multicast, which must stay on this machine).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"

if [ ! -x build/VextoraClient ]; then
  echo "Vextora Client is not built yet: only the protocol kit exists so far." >&2
  exit 1
fi
exec unshare -n bash -c 'ip link set lo up multicast on
ip route add 239.0.0.0/8 dev lo 2>/dev/null || true
ip -6 route add ff02::/16 dev lo table local 2>/dev/null || true
exec ./build/VextoraClient "$@"' bash "$@"
