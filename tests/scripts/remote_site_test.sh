#!/usr/bin/env bash
# What the demo's remote site checks before it starts its peers: nothing missing
# with the node packages installed; without them, or without node, one line naming
# what is missing and the command that installs it.
# Usage: remote_site_test.sh <source folder>
set -u
cd "$1" || exit 1
. scripts/lib/remote_site.sh
work=$(mktemp -d /tmp/vx-remote-site-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A fresh clone: the peers' folder without node_modules.
cp tests/peers/p2p/package.json tests/peers/p2p/*.mjs "$work/"
if command -v node >/dev/null 2>&1; then
  out=$(remote_site_missing "$work")
  case "$out" in
    *"node packages of $work"*"bash scripts/install-deps.sh"*"npm ci --prefix $work"*) ;;
    *) fail "a folder without node packages gave: '$out'" ;;
  esac
  # Installed (install-deps.sh puts them there), nothing is missing.
  if [ -d tests/peers/p2p/node_modules/node-datachannel ]; then
    out=$(remote_site_missing)
    [ -z "$out" ] || fail "the installed peers gave: '$out'"
  else
    fail "the node packages are not installed; run bash scripts/install-deps.sh"
  fi
else
  fail "node is not installed; run bash scripts/install-deps.sh"
fi

# No node at all.
out=$(PATH="$work/no-bin" remote_site_missing "$work")
case "$out" in
  "Node.js (node)"*"bash scripts/install-deps.sh") ;;
  *) fail "without node: '$out'" ;;
esac
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "without node, more than one line: '$out'"

[ "$failed" -eq 0 ] && echo "PASS"
exit "$failed"
