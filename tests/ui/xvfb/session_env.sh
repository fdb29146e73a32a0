# Shared set-up of the scripts that run a program under Xvfb inside a private
# network namespace, with home, XDG and temporary folders of its own. Sourced inside
# the namespace (tests/ui/xvfb/road_env.sh adds the road's network and peers).
# Gives: loopback up; $work, removed on exit; $pids and $app_pid, stopped on exit
# (the program first); fail; session_keep_pid; session_start_xvfb;
# session_folders; session_archive_choice_made; session_run; session_start.

ip link set lo up

work=$(mktemp -d)
pids=""
app_pid=""
# A peer a check stopped (SIGSTOP) gets SIGCONT too, or it would never take the
# SIGTERM and the wait would hang.
session_cleanup() {
  for p in $app_pid $pids; do kill "$p" 2>/dev/null && kill -CONT "$p" 2>/dev/null || true; done
  for p in $app_pid $pids; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap session_cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work"/*.log 2>/dev/null | tail -40; exit 1; }
# Adds a process to those stopped on exit.
session_keep_pid() { pids="$pids $1"; }

# An Xvfb screen of $1 pixels (WIDTHxHEIGHT, 24 bits) on a display of its own, the
# number from $2 (default 100) plus this shell's PID modulo 400, or VX_XVFB_DISPLAY
# when set (to watch a run); exported as DISPLAY once it answers.
session_start_xvfb() {
  display=:${VX_XVFB_DISPLAY:-$(( ($$ % 400) + ${2:-100} ))}
  display=:${display#:}
  Xvfb "$display" -screen 0 "${1}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids="$pids $!"
  export DISPLAY=$display
  timeout 30 sh -c "until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done" || fail "Xvfb did not start"
}

# The program's home, XDG and temporary folders under $work.
session_folders() {
  mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/tmp" "$work/runtime"
  chmod 700 "$work/runtime"
}

# The local archive's cleanup choice is made in the settings, so the first-run offer
# (a modal box) does not stand between the script and the window.
session_archive_choice_made() {
  mkdir -p "$work/config/Vextora"
  grep -q '^\[localArchive\]' "$work/config/Vextora/VMS.conf" 2>/dev/null \
    || printf '\n[localArchive]\nfifo=false\n' >>"$work/config/Vextora/VMS.conf"
}

# Replaces the shell it runs in with the command, given only PATH and DISPLAY of
# this environment (and the sanitizers' options, so that a sanitized check program
# logs and suppresses as scripts/tsan.sh asks), English, the folders of
# session_folders and xcb; NAME=value words before the command add to or override these.
session_exec() {
  exec env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
    QT_QPA_PLATFORM=xcb ${TSAN_OPTIONS:+"TSAN_OPTIONS=$TSAN_OPTIONS"} ${ASAN_OPTIONS:+"ASAN_OPTIONS=$ASAN_OPTIONS"} \
    ${UBSAN_OPTIONS:+"UBSAN_OPTIONS=$UBSAN_OPTIONS"} ${LSAN_OPTIONS:+"LSAN_OPTIONS=$LSAN_OPTIONS"} "$@"
}

# Runs the command (as session_exec has it) and returns its status.
session_run() {
  session_folders
  (session_exec "$@")
}

# Starts the command (as session_exec has it) in the background; its PID goes to
# $app_pid.
session_start() {
  session_folders
  session_exec "$@" &
  app_pid=$!
}
