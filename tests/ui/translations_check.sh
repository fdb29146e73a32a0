#!/bin/sh
# Lists the texts of the sources and forms that lack a finished Simplified Chinese
# translation: lupdate runs into a temporary copy of the translation file, so the
# file in the tree stays as it is. Fails when any text is listed, and on each warning
# of lupdate about the code (a class calling tr() without Q_OBJECT, a tr() it cannot
# place): such a text is looked up at run time under another context than the one
# it is translated in.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/translations/onvifclient_zh.ts" "$work/check.ts"
"$root/scripts/update-translations.sh" "$work/check.ts" >"$work/lupdate.log" 2>&1
status=0
if grep -E '^[^ ]+:[0-9]+: ' "$work/lupdate.log"; then
  echo "lupdate warnings: each names a text that the running program looks up elsewhere"
  status=1
fi
/usr/bin/python3 - "$work/check.ts" <<'PY' || status=1
import sys
import xml.etree.ElementTree as ET
missing = []
for context in ET.parse(sys.argv[1]).getroot().iter("context"):
    name = context.findtext("name")
    for message in context.iter("message"):
        if message.find("translation").get("type") == "unfinished":
            missing.append("%s: %s" % (name, message.findtext("source")))
for line in missing:
    print("untranslated:", line)
sys.exit(1 if missing else 0)
PY
exit $status
