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
. "$(dirname "$0")/needs.sh"
xvfb_needs Xvfb xdotool unshare ip
mkdir -p "$out"
exec unshare -n /bin/sh -s "$check" "$sheet" "$out" "$(dirname "$0")" <<'INNER'
set -eu
check=$1
sheet=$2
out=$3
. "$4/session_env.sh"
session_start_xvfb 1280x720
session_folders
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
"$check" "$sheet" "$out"
INNER
