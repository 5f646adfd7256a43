#!/bin/sh
# Renders the screenshots of this folder from a build: every shipped skin on every device
# profile it is made for, turned screens, the menu (also over a Pocket PC's input panel), and
# the About form. Usage: make_screenshots.sh BUILD_DIR
# Each is taken 1.1 s after the start, playing 4/4 at 120: the beat display shows the bar's
# third beat lit.
set -eu
bin="$(cd "$1" && pwd)/bin"
out="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

shot() {  # shot NAME DEVICE SKIN LANGUAGE SCRIPT-LINES...
    name=$1 device=$2 skin=$3 language=$4
    shift 4
    rm -rf "$work/reg" "$work/run" && mkdir -p "$work/reg" "$work/run" && chmod 700 "$work/run"
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome]\n"TempoBPM"=dword:00000078\n"Pattern"=dword:00000003\n"Volume"="0.8"\n"Skin"="%s"\n"Language"="%s"\n' \
        "$skin" "$language" > "$work/reg/HKEY_CURRENT_USER.reg"
    : > "$work/script.txt"
    for line in "wait 1100" "$@" "screenshot $work/shot.bmp"; do echo "$line" >> "$work/script.txt"; done
    METRONOME_BACKEND=headless METRONOME_DEVICE="$device" METRONOME_SCRIPT="$work/script.txt" \
        METRONOME_REGISTRY_DIR="$work/reg" XDG_RUNTIME_DIR="$work/run" "$bin/metronome"
    convert "$work/shot.bmp" "$out/$name.png"
}

shot classic-smartphone-240x320 smartphone-240x320 Classic English
shot classic-smartphone-480x640 smartphone-480x640 Classic English
shot classic-smartphone-320x240 smartphone-320x240 Classic English
shot classic-pocketpc-240x320 pocketpc-240x320 Classic English
shot classic-pocketpc-480x640 pocketpc-480x640 Classic English
shot classic-pocketpc-old-240x320 pocketpc-old-240x320 Classic English
shot classic-pocketpc-320x240 pocketpc:320x240 Classic English
shot classic-pocketpc-640x480 pocketpc:640x480@192 Classic English
shot classic-pocketpc-old-320x240 pocketpc-old:320x240 Classic English
shot compact-smartphone-176x220 smartphone-176x220 Compact English
shot compact-smartphone-176x220-turned smartphone-176x220 Compact English "rotate" "wait 100"
shot night-smartphone-240x320 smartphone-240x320 Night English
shot night-smartphone-480x640 smartphone-480x640 Night English
shot night-smartphone-320x240 smartphone-320x240 Night English
shot night-smartphone-176x220 smartphone-176x220 Night English
shot night-smartphone-176x220-turned smartphone-176x220 Night English "rotate" "wait 100"
shot night-pocketpc-240x320 pocketpc-240x320 Night English
shot night-pocketpc-320x240 pocketpc:320x240 Night English
shot classic-menu-smartphone-240x320 smartphone-240x320 Classic English "key SoftRight" "key Right"
shot classic-menu-input-panel-pocketpc-240x320 pocketpc-240x320 Classic English "sip up" "wait 100" "key SoftRight"
shot about-smartphone-240x320 smartphone-240x320 Classic English "key SoftRight" "key Up" "key Up" "key Enter" "wait 100"
shot about-smartphone-176x220 smartphone-176x220 Compact English "key SoftRight" "key Up" "key Up" "key Enter" "wait 100"
shot about-smartphone-176x220-turned smartphone-176x220 Compact English "key SoftRight" "key Up" "key Up" "key Enter" "wait 100" "rotate" "wait 100"
shot about-pocketpc-240x320 pocketpc-240x320 Classic English "key SoftRight" "key Up" "key Up" "key Enter" "wait 100"
shot about-smartphone-320x240 smartphone-320x240 Classic English "key SoftRight" "key Up" "key Up" "key Enter" "wait 100"
shot about-pocketpc-320x240 pocketpc:320x240 Classic English "key SoftRight" "key Up" "key Up" "key Enter" "wait 100"
