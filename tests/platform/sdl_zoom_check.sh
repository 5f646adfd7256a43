#!/bin/sh
# Runs inside xvfb-run: starts platform-demo on the sdl backend at a zoom, then takes each step,
# waits until the window shows it and saves the window's pixels as the X server holds them.
# Usage: sdl_zoom_check.sh DEMO OUTDIR ZOOM STEP...
#   tap:X:Y:CX:CY  a click at window point X,Y, seen by the demo at client point CX,CY
#   key:KEYS:WxH   keys to the window, which then has the size WxH
#   size:W:H       the window resized to W x H
set -eu
demo=$1
out=$2
zoom=$3
shift 3
LSAN_OPTIONS="suppressions=$(dirname "$0")/sdl_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
METRONOME_BACKEND=sdl METRONOME_ZOOM=$zoom METRONOME_DEVICE=smartphone-240x320 \
  METRONOME_REGISTRY_DIR="$out/registry" "$demo" >"$out/sdl-zoom.log" 2>&1 &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT
wid=$(timeout 60 xdotool search --sync --name '^Demo key=' | head -n 1)
xdotool windowfocus --sync "$wid" 2>/dev/null || true
size_is() {
    for _ in $(seq 200); do
        xdotool getwindowgeometry "$wid" | grep -q "Geometry: $1\$" && return 0
        sleep 0.05
    done
    echo "window not $1: $(xdotool getwindowgeometry "$wid")"
    return 1
}
for step in "$@"; do
    IFS=: read -r what a b c d <<STEP
$step
STEP
    case $what in
        tap)
            xdotool mousemove --window "$wid" "$a" "$b" click 1
            timeout 60 xdotool search --sync --name "tap=$c,$d " >/dev/null ;;
        key)
            xdotool key --window "$wid" "$a"
            size_is "$b" ;;
        size)
            xdotool windowsize "$wid" "$a" "$b"
            size_is "${a}x$b" ;;
        *) echo "unknown step $step"; exit 1 ;;
    esac
done
# The title follows the picture by a round of the window's loop: once the fast timer's count in
# it has moved on, every picture asked for before is on the server.
t1() { xdotool getwindowname "$wid" | sed -n 's/.* t1=\([0-9]*\).*/\1/p'; }
seen=$(t1)
for _ in $(seq 200); do [ "$(t1)" != "$seen" ] && break; sleep 0.05; done
[ "$(t1)" != "$seen" ] || { echo "the title stood still at t1=$seen"; exit 1; }
import -window "$wid" "$out/zoom.png"
kill -9 $pid
wait $pid || true
trap - EXIT
echo ok
