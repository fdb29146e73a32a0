# Finds the application's main window under Xvfb. Sourced by the Xvfb scripts.
# Qt names every top-level window without a title of its own after the
# application, so the title alone also matches an unmapped 1x1 helper window
# that may come first in the list or be gone a moment later. The main window is
# the largest mapped window with the title.
#   main_window   waits up to 60 s; sets $window, $win_x, $win_y, $win_w and $win_h,
#                 or returns 1

main_window() {
  window=
  main_window_tries=0
  while :; do
    main_window_best=0
    for main_window_id in $(xdotool search --onlyvisible --name 'v14\.3\.0$' 2>/dev/null); do
      # A window closed between the search and this call is skipped.
      main_window_shell=$(xdotool getwindowgeometry --shell "$main_window_id" 2>/dev/null) || continue
      eval "$main_window_shell"
      if [ "$WIDTH" -ge 400 ] && [ "$HEIGHT" -ge 300 ] && [ $((WIDTH * HEIGHT)) -gt "$main_window_best" ]; then
        main_window_best=$((WIDTH * HEIGHT))
        window=$main_window_id win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
      fi
    done
    [ -n "$window" ] && return 0
    main_window_tries=$((main_window_tries + 1))
    [ "$main_window_tries" -lt 300 ] || return 1
    sleep 0.2
  done
}
