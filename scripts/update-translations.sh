#!/bin/sh
# Brings translations/onvifclient_zh.ts (Simplified Chinese, English source) up to
# date with the texts of the sources and forms: every folder whose code shows a
# translated text. Finished translations are kept; new texts arrive unfinished. The
# include path lets lupdate see each class's declaration, so it warns of a class
# whose tr() would look its texts up under another name at run time. Run from
# anywhere.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
cd "$root"
"$lupdate" -I . -locations none -no-obsolete -source-language en -target-language zh_CN \
  main.cpp analytics app archive ui forms tools -ts "${1:-translations/onvifclient_zh.ts}"
