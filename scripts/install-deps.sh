#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the test peers need.
# Idempotent: packages already present are skipped; apt-get update runs only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  # libraries
  qt6-base-dev qt6-multimedia-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  # Qt's own Chinese texts (standard buttons of the message boxes)
  qt6-translations-l10n
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libssl-dev libsrtp2-dev libsdl2-dev libeigen3-dev nlohmann-json3-dev zlib1g-dev
  libopencv-dnn-dev libopencv-imgproc-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
  # WebRTC for the remote-access layer (its CMake package pulls abseil)
  libtgowt-dev
  # the desktop's secret store (QtKeychain loads libsecret at run time)
  qtkeychain-qt6-dev libsecret-1-0
  # test peers and tools
  python3 python3-lxml python3-gi gir1.2-gst-rtsp-server-1.0 python3-gst-1.0
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools ffmpeg iproute2
  util-linux openssl
  # the secret store test session, and a virtual display for hand runs
  libsecret-tools gnome-keyring dbus dbus-x11 xvfb xauth xdotool
  # a system tray host for the tray icon test under Xvfb
  trayer
  # a window manager for the Xvfb roads that check focus
  openbox
  # offscreen widget tests and tools render text (Chinese glyphs too)
  fonts-dejavu-core fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

# The WebRTC test peers run on Node. Debian's nodejs comes without npm, which is its
# own package; a nodejs from elsewhere brings its own npm, beside which apt refuses
# Debian's.
if ! command -v node >/dev/null 2>&1; then
  missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
elif ! command -v npm >/dev/null 2>&1; then
  if dpkg-query -W -f='${Version}' nodejs 2>/dev/null | grep -qv nodesource; then
    missing+=(npm)
  fi
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The node peers of the WebRTC tests, exactly as locked. Installed again only when the
# lock file changed since the last install (npm ci starts from an empty folder).
peers="$(cd "$(dirname "$0")/.." && pwd)/tests/peers/p2p"
stamp="$peers/node_modules/.vx-lock.sha256"
want=$(sha256sum "$peers/package-lock.json" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  echo "install-deps: node peers present"
else
  if ! command -v npm >/dev/null 2>&1; then
    echo "install-deps: npm is missing; install the npm that belongs to this node" >&2
    exit 1
  fi
  echo "install-deps: installing the node peers"
  npm ci --prefix "$peers" --no-audit --no-fund
  echo "$want" >"$stamp"
fi
