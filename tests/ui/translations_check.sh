#!/bin/sh
# Lists the texts of the sources and forms that lack a finished Simplified Chinese
# translation: lupdate runs into a temporary copy of the translation file, so the
# file in the tree stays as it is. Fails when any text is listed.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/translations/onvifclient_zh.ts" "$work/check.ts"
"$root/scripts/update-translations.sh" "$work/check.ts" >/dev/null 2>&1
/usr/bin/python3 - "$work/check.ts" <<'PY'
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
