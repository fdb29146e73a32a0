#!/bin/sh
# Counting on a live tile end to end, as the demo's second camera offers it: the
# application under Xvfb in a private network namespace with a veth pair, the RTSP
# server playing the walkers footage (made as scripts/run-app.sh --demo makes it) and
# a one-channel simulator on 8002 handing out its address, named by the discovery
# responder. The camera's tile plays the footage; a vertical line drawn with xdotool
# from top to bottom (IN is leftwards), "Start contrast preview…" answered Yes while
# the scene is empty, and after one round of walkers "Export CSV…" (its file dialog
# answered by xdotool) saves the footage's truth for that line while counting goes
# on. "Face-masked snapshot…" with a face package whose head marks one face saves the
# reviewed picture with exactly that box painted black. Run in English and in
# Chinese; the AI Analytics menu, the question, "AI counting options", the overlay
# with its boxes and the face review are kept (analytics-*.png).
#   analytics_xvfb_test.sh <source folder> <VextoraClient> <folder for the screenshots>
# Exits 77 (skipped) without root or without the tools.
set -eu
src=$1
exe=$2
out=$3
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a private network namespace"; exit 77; fi
for tool in Xvfb xdotool ffmpeg ffprobe unshare ip; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
cd "$src"
exec unshare -n /bin/sh -s "$exe" "$out" <<'INNER'
set -eu
exe=$1
out=$2
. tests/ui/xvfb/road_env.sh

# The footage of the demo, its truth for the line drawn below, a counting package
# for the options dialog and a face package whose head marks one face: 16 x 16 at
# the stride-8 cell (3, 2) of a 64 x 64 input.
loop_ms=16000
/usr/bin/python3 tests/peers/footage/make_footage.py "$work/walkers.mp4" --seconds $((loop_ms / 1000)) </dev/null >"$work/footage.log" 2>&1 \
  || fail "make_footage.py failed"
truth=$(/usr/bin/python3 -c 'import json, sys; c = json.load(open(sys.argv[1]))["lines"]["centre"]
assert c["line"] == [0.5, 0.05, 0.5, 0.95], c
print(c["in"], c["out"])' "$work/walkers.mp4.truth.json") || fail "the footage's truth names no centre line"
/usr/bin/python3 tests/analytics/gen_yolox_ncnn.py --out "$work/people" </dev/null >"$work/package.log" 2>&1 \
  || fail "gen_yolox_ncnn.py failed"
/usr/bin/python3 - "$work/face" <<'PY'
import json, math, os, struct, sys
d = sys.argv[1]
os.makedirs(d)
rows, cols = 84, 6
head = [0.0] * (rows * cols)
head[19 * cols:20 * cols] = [0.5, 0.5, math.log(2), math.log(2), 0.9, 1.0]
with open(d + "/face.param", "w") as f:
    f.write("7767517\n2 2\nInput images 0 1 images\nMemoryData head 0 1 output 0=%d 1=%d\n" % (cols, rows))
with open(d + "/face.bin", "wb") as f:
    f.write(struct.pack("<%df" % len(head), *head))
with open(d + "/model.json", "w") as f:
    json.dump({"schema": 1, "format": "yolox-raw-ncnn", "purpose": "face-redaction", "param": "face.param",
               "weights": "face.bin", "input_blob": "images", "output_blob": "output",
               "input_width": 64, "input_height": 64, "classes": 1}, f)
PY

/usr/bin/python3 tests/peers/rtsp_server.py --port 8554 --footage "$work/walkers.mp4" >"$work/rtsp.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 tests/peers/camera_sim.py --port 8002 --auth none --channels 1 \
  --rtsp-url "rtsp://127.0.0.1:8554/footage" --log "$work/requests.jsonl" >"$work/camera.log" 2>&1 &
pids="$pids $!"
/usr/bin/python3 tests/peers/wsd_responder.py --ipv4 192.0.2.1 --xaddr-host 127.0.0.1 --port 8002 --devices 1 \
  >"$work/wsd.log" 2>&1 </dev/null &
pids="$pids $!"
road_start_xvfb

# Both packages are the remembered ones, so no file dialog asks for them.
mkdir -p "$work/config/Vextora"
printf '[aiAnalytics]\nv1\\modelManifest=%s\nv1\\faceSnapshotModel=%s\n' "$work/people/model.json" \
  "$work/face/model.json" >"$work/config/Vextora/VMS.conf"

# A failure keeps the screen it saw (analytics-failed.png).
fail() {
  echo "FAIL: $*"
  [ -z "${DISPLAY:-}" ] || ffmpeg -nostdin -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" \
    -frames:v 1 "$out/analytics-failed.png" || true
  tail -n 40 "$work/app.log" 2>/dev/null || true
  exit 1
}
. tests/ui/xvfb/counting_steps.sh

starved=""
# $1: LANG; $2: suffix of the screenshots; then the titles of the contrast question,
# the options dialog, the CSV export, the face review and the face snapshot's save.
run_lang() {
  lang=$1 sfx=$2 t_question=$3 t_options=$4 t_export=$5 t_review=$6 t_save=$7
  read_before=$(cat "$work/requests.jsonl" 2>/dev/null | grep -c GetStreamUri || true)
  road_start_app LANG="$lang"
  road_main_window
  # The read ends with the stream addresses of the channel's two profiles.
  timeout 90 sh -c "until [ \$(cat '$work/requests.jsonl' 2>/dev/null | grep -c GetStreamUri) -ge $((${read_before:-0} + 2)) ]; do sleep 0.2; done" \
    || fail "the camera was not read"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  tries=0
  until [ -n "$(tree_rows)" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || fail "the tree shows no device row"
    sleep 0.2
  done
  # A one-channel camera: a double-click on its row plays its channel on a tile.
  xdotool mousemove "$((X + 70))" "$(tree_rows | sed -n 1p)" click --repeat 2 --delay 60 1
  xdotool mousemove 1270 790
  counting_find_footage

  # AI counting options with the remembered package, closed with Escape.
  analytics_menu
  menu_entry 2
  wait_window "$t_options"
  grab options "analytics-options$sfx"
  xdotool key Escape
  wait_gone "$t_options"

  # The line from the top to the bottom through the picture's centre.
  counting_draw_line

  # The menu with the line set, then "Start contrast preview…": its question waits
  # until a round of walkers has just left the scene, so the reference is empty.
  counting_start_preview "$t_question" "analytics-menu$sfx" "analytics-question$sfx"
  # Each round of walkers, then "Export CSV…" (the fourth entry while counting runs):
  # its file dialog is opened while walkers cross and moved below the tile, and the
  # file name is given as soon as the scene is empty again; the CSV is saved at once.
  # Between two exports made in the empty scene lie whole rounds, one per loop of
  # the footage, and the counts grow by the truth for each. The analysis runs at a
  # lowered priority and drops frames on a busy machine, which the report shows
  # (gaps, fewer than 7.5 frames a second analysed of the 8 the tap hands over): such
  # a stretch is not judged, the next one is.
  prev="0 0 0 0" round=0 overlay="" judged="" valid=1
  while [ -z "$judged" ]; do
    round=$((round + 1))
    [ "$round" -le 6 ] || break
    wait_walkers on
    if [ -z "$overlay" ]; then
      tries=0
      while grab watch && [ "$(walkers watch)" -ge 20 ] && [ "$tries" -lt 20 ]; do
        if [ "$(marks watch)" -ge 60 ]; then
          keep watch "analytics-overlay$sfx"
          overlay=yes
          break
        fi
        tries=$((tries + 1))
        sleep 0.2
      done
    fi
    csv="$work/c$round$sfx.csv"
    counting_export "$csv" "$t_export"
    cat "$csv"
    # "IN OUT END FRAMES GAPS": the totals, the export's offset, the frames analysed
    # and the gaps after the export before.
    set -- $prev
    now=$(counting_totals "$csv" "$3")
    set -- $prev $now
    [ -n "$8" ] || fail "the export holds no run or lane row"
    span=$(($7 - $3)) loops=$(( ($7 - $3 + loop_ms / 2) / loop_ms ))
    if [ "$empty" = 1 ] && [ "$valid" = 1 ] && [ "$9" -eq 0 ] && [ "$loops" -ge 1 ] \
      && [ $((($8 - $4) * 2000)) -ge $((span * 15)) ]; then
      set -- $truth "$@"
      counts="$(($7 - $3)) $(($8 - $4))"
      want="$(($1 * loops)) $(($2 * loops))"
      [ "$counts" = "$want" ] || fail "$loops round(s) counted IN OUT $counts, the footage's truth is $want"
      echo "$loops round(s) counted: IN OUT $counts"
      judged=yes
      break
    fi
    echo "round $round: not judged (export in the empty scene $empty, gaps $9, $(($8 - $4)) frames in $span ms)"
    prev="$5 $6 $7 $8" valid=$empty
  done
  [ -n "$overlay" ] || fail "no detection boxes on the tile while walkers crossed"
  [ -n "$judged" ] || starved="$starved $lang"

  # The face-masked snapshot (the first entry) while counting goes on: the review,
  # then Save and the file name.
  xdotool mousemove "$cx" "$cy"
  analytics_menu
  menu_entry 0
  wait_window "$t_review"
  xdotool mousemove 1270 790
  grab review "analytics-face-review$sfx"
  xdotool key Return
  answer_file_dialog "$work/face$sfx.png" "$t_save"
  tries=0
  until [ -s "$work/face$sfx.png" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || fail "the face-masked snapshot was not saved"
    sleep 0.2
  done
  size=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$work/face$sfx.png" </dev/null)
  [ "$size" = "640,360" ] || fail "the face-masked snapshot is $size, not 640,360"
  ffmpeg -nostdin -loglevel error -y -i "$work/face$sfx.png" -f rawvideo -pix_fmt rgb24 "$work/face.rgb"
  # The 640 x 360 frame fits the input as 64 x 36: the face is 200..360 across and
  # 120..280 down, widened to 160..400 and 72..328; nothing else is black.
  black=$(probe black "$work/face.rgb" 640 360) || fail "nothing is masked in the snapshot"
  [ "$black" = "160 72 400 328 61440" ] || fail "the masked pixels (box, number) are $black"

  kill -TERM "$app_pid"
  wait "$app_pid" || fail "the application ended with status $? after SIGTERM"
  app_pid=""
}

run_lang C.UTF-8 "" 'Start counting' 'AI counting options' 'Export counting preview' \
  'Review face-masked snapshot' 'Save face-masked snapshot'
run_lang zh_CN.UTF-8 -zh '开始计数' 'AI 计数选项' '导出计数预览' '检查人脸遮挡抓图' '保存人脸遮挡抓图'
echo "screenshots: $out/analytics-*.png"
if [ -n "$starved" ]; then
  echo "skipped: the analysis had too little time on this machine to judge a round's count ($starved)"
  exit 77
fi
INNER
