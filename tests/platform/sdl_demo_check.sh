#!/bin/sh
# Runs inside xvfb-run: starts platform-demo on the sdl backend, drives it with xdotool and
# checks that the desktop window shows the device screen and follows keys and clicks.
# Usage: sdl_demo_check.sh DEMO OUTDIR
set -eu
demo=$1
out=$2
# Leak-checked builds: the blocks SDL's video start-up keeps are not the demo's.
LSAN_OPTIONS="suppressions=$(dirname "$0")/sdl_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
METRONOME_BACKEND=sdl METRONOME_ZOOM=1 METRONOME_DEVICE=smartphone-240x320 "$demo" \
  >"$out/sdl-demo.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wid=$(timeout 60 xdotool search --sync --name '^Demo key=' | head -n 1)
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --window "$wid" Right
timeout 60 xdotool search --sync --name 'key=Right' >/dev/null
# 50,100 on the desktop is client point 50,73 under the 27-pixel title bar.
xdotool mousemove --window "$wid" 50 100 click 1
timeout 60 xdotool search --sync --name 'tap=50,73' >/dev/null
import -window "$wid" "$out/sdl.png"
# SDL turns SIGTERM into the same quit event as closing the desktop window: the demo must end
# normally and report its last title.
kill -TERM $pid
status=0
wait $pid || status=$?
trap - EXIT
if [ "$status" -ne 0 ]; then echo "demo ended with status $status"; exit 1; fi
grep -q '^Demo key=Right tap=50,73' "$out/sdl-demo.log" || { cat "$out/sdl-demo.log"; exit 1; }

# A program with nothing to do must end on SIGTERM too: nothing else wakes the desktop loop.
LSAN_OPTIONS="suppressions=$(dirname "$0")/sdl_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
METRONOME_BACKEND=sdl METRONOME_ZOOM=1 "$demo" --still >"$out/sdl-still.log" 2>&1 &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT
timeout 60 xdotool search --sync --name '^Demo key=' >/dev/null
kill -TERM $pid
if ! timeout 20 tail --pid=$pid -f /dev/null; then echo "the still demo ignored SIGTERM"; exit 1; fi
status=0
wait $pid || status=$?
trap - EXIT
if [ "$status" -ne 0 ]; then echo "still demo ended with status $status"; cat "$out/sdl-still.log"; exit 1; fi
echo ok
