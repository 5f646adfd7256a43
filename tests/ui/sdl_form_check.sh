#!/bin/sh
# Runs inside xvfb-run: starts the test form on the sdl backend, clicks and presses keys with
# xdotool, and waits (by the window title the runner keeps) until the form has heard each.
# Usage: sdl_form_check.sh RUNNER OUTDIR TITLEBAR_HEIGHT
set -eu
runner=$1
out=$2
bar=$3
METRONOME_BACKEND=sdl METRONOME_ZOOM=1 METRONOME_DEVICE=smartphone-240x320 \
  METRONOME_REGISTRY_DIR="$out" "$runner" "$out/events.txt" >"$out/sdl-form.log" 2>&1 &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT
wid=$(timeout 60 xdotool search --sync --name '^UiTest events=0' | head -n 1)
xdotool windowfocus --sync "$wid" 2>/dev/null || true
# btnOne's client point 15,15 lies under the title bar.
xdotool mousemove --window "$wid" 15 $((bar + 15)) click 1
timeout 60 xdotool search --sync --name 'events=1 last=click btnOne 0 15 15' >/dev/null
# The tap focused btnOne: Enter clicks it at its centre; Down then Enter clicks btnTwo.
xdotool key --window "$wid" Return
timeout 60 xdotool search --sync --name 'events=2 last=click btnOne 0 40 25' >/dev/null
xdotool key --window "$wid" Down
xdotool key --window "$wid" Return
timeout 60 xdotool search --sync --name 'events=3 last=click btnTwo 0 110 25' >/dev/null
# The check box, by the stylus.
xdotool mousemove --window "$wid" 20 $((bar + 60)) click 1
timeout 60 xdotool search --sync --name 'events=4 last=click chk 0 20 60' >/dev/null
# The events are on disk already; the runner need not end cleanly.
kill -9 $pid
wait $pid || true
trap - EXIT
echo ok
