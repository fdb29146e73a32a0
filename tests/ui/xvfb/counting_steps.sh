# The steps on a tile counting the demo's walkers footage (tests/peers/footage), shared
# by the Xvfb scripts that count on it. Sourced after tests/ui/xvfb/road_env.sh, with
# $work, $out and fail set. Gives: probe; grab; keep; windows; wait_menus;
# analytics_menu; menu_entry; find_window; wait_window; wait_gone; walkers; marks;
# wait_walkers; answer_file_dialog; counting_find_footage; counting_draw_line;
# counting_start_preview; counting_export; counting_totals.

probe() { nice -n 19 /usr/bin/python3 tests/ui/xvfb/counting_probe.py "$@"; }
# Grabs the screen into $work/$1.rgb, and into $out/$2.png when named. The watching
# runs at the lowest priority: the application's analysis (at a lowered priority of
# its own) must not wait for the test.
grab() {
  nice -n 19 ffmpeg -nostdin -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$work/$1.rgb"
  [ -z "${2:-}" ] || keep "$1" "$2"
}
# Keeps the grab $work/$1.rgb as $out/$2.png.
keep() {
  nice -n 19 ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt rgb24 -video_size 1280x800 -i "$work/$1.rgb" \
    "$out/$2.png"
}
# The visible top-level windows: the main window, its menus (which carry no title of
# their own) and dialogs.
windows() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }
# Waits until $1 windows more than $before are visible and sets $menus to them, or
# fails with $2.
wait_menus() {
  tries=0
  while :; do
    menus=$(windows | grep -vxF "$before" || true)
    [ "$(printf '%s\n' "$menus" | grep -c .)" -ge "$1" ] && return 0
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || fail "$2"
    sleep 0.2
  done
}
# The tile's context menu with its AI Analytics submenu open, the submenu's first
# entry selected (AI Analytics is the menu's fifth entry).
analytics_menu() {
  before=$(windows)
  xdotool mousemove "$cx" "$cy" click 3
  wait_menus 1 "the tile's context menu did not open"
  xdotool key --delay 80 Down Down Down Down Down Right
  wait_menus 2 "the AI Analytics submenu did not open"
  sleep 0.5 # painted before a screenshot
}
# Picks the submenu entry $1 steps below the first and waits until the menus close.
menu_entry() {
  if [ "$1" -gt 0 ]; then xdotool key --delay 80 $(printf 'Down %.0s' $(seq "$1")); fi
  xdotool key Return
  tries=0
  while windows | grep -qxF "$menus"; do
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || fail "the menus stayed open"
    sleep 0.2
  done
}
# The visible window titled $1 (Qt adds " — " and the application's name; the
# plain X name of a Chinese title is not that text, so the names are compared here).
find_window() {
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    case "$(xdotool getwindowname "$id" 2>/dev/null)" in
      "$1 — "*) echo "$id"; return 0 ;;
    esac
  done
  return 1
}
# Waits for the window titled $1 and sets $win.
wait_window() {
  tries=0
  until win=$(find_window "$1"); do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || fail "no window $1"
    sleep 0.2
  done
  sleep 0.5 # painted before a screenshot
}
wait_gone() {
  tries=0
  while find_window "$1" >/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || fail "the window $1 stayed open"
    sleep 0.2
  done
}
# Walker pixels in the top band of the picture (the first and the last walker of a
# round walk there) and the overlay's box pixels away from the line.
walkers() { probe walkers "$work/$1.rgb" "$vx0" "$((vy0 + vh / 10))" "$vx1" "$((vy0 + vh * 3 / 10))"; }
marks() { probe marks "$work/$1.rgb" "$vx0" "$((vy0 + vh / 20))" "$vx1" "$((vy0 + vh * 17 / 20))" "$((cx - 24))" "$((cx + 24))"; }
# Waits until the top band shows walkers ($1 = on) or none ($1 = off).
wait_walkers() {
  tries=0
  while :; do
    grab watch
    n=$(walkers watch)
    if [ "$1" = on ]; then [ "$n" -ge 200 ] && return 0; else [ "$n" -lt 20 ] && return 0; fi
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || fail "the footage's walkers never turned $1"
    sleep 0.2
  done
}
# Types the path $1 into the file dialog titled $2 and waits until the dialog is gone.
answer_file_dialog() {
  wait_window "$2"
  xdotool key ctrl+a
  xdotool type --delay 30 "$1"
  xdotool key Return
  wait_gone "$2"
}

# Waits until a tile shows the footage (its ground fills a 16:9 box) and sets the
# box vx0 vy0 vx1 vy1, its size vw vh and its centre cx cy. $1: the least width
# (300).
counting_find_footage() {
  least=${1:-300}
  tries=0
  while :; do
    grab live
    if box=$(probe video "$work/live.rgb"); then
      set -- $box
      vx0=$1 vy0=$2 vx1=$3 vy1=$4 vw=$(($3 - $1)) vh=$(($4 - $2))
      ratio=$((vw * 900 / vh))
      [ "$vw" -ge "$least" ] && [ "$ratio" -ge 1550 ] && [ "$ratio" -le 1650 ] && break
    fi
    tries=$((tries + 1))
    [ "$tries" -lt 120 ] || fail "no tile shows the footage"
    sleep 0.5
  done
  echo "footage on the screen at $vx0,$vy0 ${vw}x$vh"
  cx=$((vx0 + vw / 2)) cy=$((vy0 + vh / 2))
}

# Draws the counting line from the top to the bottom through the picture's centre
# (the footage's "centre" line; IN is leftwards, the arrow's side) and waits until
# the overlay's green shows in the line's column.
counting_draw_line() {
  analytics_menu
  menu_entry 3
  xdotool mousemove "$cx" "$((vy0 + vh / 20))" click 1
  sleep 0.3
  xdotool mousemove "$cx" "$((vy0 + vh * 19 / 20))" click 1
  xdotool mousemove 1270 790
  # The line is drawn: the overlay's green in the line's column.
  tries=0
  until grab line && [ "$(probe marks "$work/line.rgb" "$vx0" "$vy0" "$vx1" "$vy1" 0 0)" -ge "$((vh / 2))" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 40 ] || fail "no counting line on the tile"
    sleep 0.5
  done
}

# Opens "Start contrast preview…" (its question titled $1) and answers Yes just after
# a round of walkers left the scene, so the reference is empty; the menu and the
# question are kept as $out/$2.png and $out/$3.png when named.
counting_start_preview() {
  analytics_menu
  grab menu ${2:+"$2"}
  menu_entry 8
  wait_window "$1"
  grab question ${3:+"$3"}
  xdotool mousemove 1270 790
  wait_walkers on
  wait_walkers off
  xdotool key alt+y
  wait_gone "$1"
}

# "Export CSV…" (the fourth entry while counting runs) into the file $1 through its
# file dialog titled $2: opened while walkers cross (the caller waits for them) and moved below the tile, the
# file name given as soon as the scene is empty again; waits until the file is
# written. Sets empty to 1 when the scene was still empty after the export.
counting_export() {
  analytics_menu
  menu_entry 3
  wait_window "$2"
  xdotool windowmove "$win" 0 420
  xdotool key ctrl+a
  xdotool type --delay 10 "$1"
  xdotool mousemove 1270 790
  wait_walkers off
  xdotool key Return
  wait_gone "$2"
  # Still empty: no walker had crossed when the export took the counts.
  grab watch
  empty=$([ "$(walkers watch)" -lt 20 ] && echo 1 || echo 0)
  tries=0
  until [ -s "$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || fail "Export CSV… wrote no file"
    sleep 0.2
  done
}

# "IN OUT END FRAMES GAPS" of the export $1: the totals, the export's offset in the
# run (ms), the frames analysed and the gaps after the offset $2.
counting_totals() {
  tr -d '\r' <"$1" | awk -F, -v since="$2" '
    $1 == "run" { end = $6; frames = $7 }
    $1 == "lane" { n = $(NF - 4); o = $(NF - 3) }
    $1 == "gap" && $6 > since { gaps++ }
    END { print n, o, end, frames, gaps + 0 }'
}
