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
. "$(dirname "$0")/needs.sh"
xvfb_needs Xvfb xdotool unshare ip
mkdir -p "$out"
exec unshare -n /bin/sh -s "$check" "$sheet" "$qm" "$out" "$(dirname "$0")" <<'INNER'
set -eu
check=$1
sheet=$2
qm=$3
out=$4
. "$5/session_env.sh"
session_start_xvfb 1280x720

status=0
for lang in en zh; do
  locale=C.UTF-8
  [ "$lang" = zh ] && locale=zh_CN.UTF-8
  session_run LANG="$locale" timeout 120 "$check" "$sheet" "$qm" "$out" "$lang" || status=1
done
exit $status
INNER
