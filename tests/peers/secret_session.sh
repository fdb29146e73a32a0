#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring that
# offers the Secret Service, in a throw-away home and runtime folder, so that secret
# store tests never touch the user's keyring. Exit 77 (skip) when the tools are missing.
#   tests/peers/secret_session.sh COMMAND [ARGS...]
set -euo pipefail

for tool in dbus-run-session gnome-keyring-daemon secret-tool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "secret_session: $tool is missing" >&2
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/runtime"
mkdir -p "$scratch/home"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_DATA_HOME="$scratch/home/.local/share" XDG_CONFIG_HOME="$scratch/home/.config"
export VX_SECRET_SESSION=1

# The keyring is created with a non-empty throw-away password (an empty one makes
# it ask for one on the first store, which fails without a display).
exec dbus-run-session -- bash -c '
  password=$(head -c 24 /dev/urandom | base64)
  printf "%s" "$password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  "$@"
' bash "$@"
