#!/bin/sh
# Brings translations/onvifclient_zh.ts (Simplified Chinese, English source) up to
# date with the texts of the sources and forms. Finished translations are kept;
# new texts arrive unfinished. Run from anywhere.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
cd "$root"
"$lupdate" -locations none -no-obsolete -source-language en -target-language zh_CN \
  main.cpp app ui forms -ts "${1:-translations/onvifclient_zh.ts}"
