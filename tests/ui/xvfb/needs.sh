# Sourced by the Xvfb scripts before they enter their private network namespace:
#   xvfb_needs TOOL...   exits 77 (skipped) unless this runs as root (the namespace
#                        needs it) and every tool named is installed
xvfb_needs() {
  if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed (scripts/install-deps.sh)"; exit 77; }
  done
}
