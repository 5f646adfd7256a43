#!/usr/bin/env bash
# install_test.sh tree|deb BUILD_DIR
#   tree: `cmake --install` into a fresh prefix; checks the layout, the links, the desktop entry,
#         icons, AppStream metadata and man pages, and runs the installed program headless
#         through its link.
#   deb:  `cpack -G DEB`; checks the package's files, control fields and Depends (resolvable,
#         asked of apt-get with --simulate), lintian's verdict, and installs it into a throw-away
#         root of its own (dpkg --root), plays from there and removes it. The machine's own
#         package list is never touched.
set -euo pipefail
# Package listings name the non-ASCII language files as they are only in a UTF-8 locale.
export LC_ALL=C.UTF-8
mode=$1
cmake=${CMAKE:-cmake}
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
cpack=${CPACK:-cpack}
build=$(cd "$2" && pwd)
tmp=$build/tests/tmp/install_$mode
rm -rf "$tmp"
mkdir -p "$tmp"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
programs=(metronome metronome-click skinc)
skin=Classic
language=English
icon_sizes=(16 22 24 32 48 64 128 256)
appstream_id=com.zorquin.metronome

# The data files the program expects beside itself, as the build tree has them.
program_files() {
    (cd "$build/bin" && ls -- *.lng portal.txt ding.wav chpok.wav zorquin_logo_*.bmp &&
        find skins -type f -name '*.skin')
}

# Width and height of a PNG file, from its IHDR chunk.
png_size() {
    local bytes
    bytes=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
    echo "$((16#${bytes:0:8}))x$((16#${bytes:8:8}))"
}

# Distinct colours in a 24-bit BMP screenshot (headers of 54 bytes).
bmp_colours() {
    tail -c +55 "$1" | od -An -v -tx1 -w3 | sort -u | wc -l
}

# run_headless PROGRAM OUT [COMMAND PREFIX...]: screenshot and registry in OUT
run_headless() {
    local program=$1 out=$2
    shift 2
    mkdir -p "$out/registry" "$out/windows"
    # Short and private: the instance socket lives here.
    local runtime
    runtime=$(mktemp -d /tmp/metronome-install.XXXXXX)
    printf 'wait 500\nscreenshot %s\nwait 100\nquit\n' "$out/screen.bmp" >"$out/script.txt"
    # Named, so the first skin and language found (listing order differs between folders) do
    # not decide what the screen shows.
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome]\n"Skin"="%s"\n"Language"="%s"\n' \
        "$skin" "$language" >"$out/registry/HKEY_CURRENT_USER.reg"
    [ $# -eq 0 ] || chown -R nobody "$out" "$runtime"
    local status=0
    env -i PATH="$PATH" HOME="$out" METRONOME_BACKEND=headless METRONOME_AUDIO=null \
        METRONOME_SCRIPT="$out/script.txt" METRONOME_REGISTRY_DIR="$out/registry" \
        METRONOME_WINDOWS_DIR="$out/windows" XDG_RUNTIME_DIR="$runtime" \
        XDG_STATE_HOME="$out/state" "$@" "$program" >"$out/stdout.txt" 2>"$out/stderr.txt" || status=$?
    rm -rf "$runtime"
    [ "$status" -eq 0 ] || fail "$program exited with $status: $(cat "$out/stderr.txt")"
    [ -s "$out/screen.bmp" ] || fail "$program wrote no screenshot"
}

# Name, GenericName and Comment in every language that names its locale.
check_desktop_texts() {
    local desktop=$1 src locale key
    for src in "$SOURCE_DIR"/languages/*.txt; do
        locale=$(sed -n 's/^Locale \([A-Za-z_@]*\)$/\1/p' "$src")
        [ -n "$locale" ] && [ "$locale" != en ] || continue
        for key in Name GenericName Comment; do
            local text
            text=$(sed -n "s/^Desktop$key //p" "$src")
            grep -qxF "$key[$locale]=$text" "$desktop" ||
                fail "desktop entry lacks $key[$locale]=$text"
        done
    done
}

check_tree() {
    local prefix=$tmp/prefix
    "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" || fail "cmake --install failed"
    local dir=$prefix/lib/metronome

    for p in "${programs[@]}"; do
        [ -x "$dir/$p" ] && [ ! -L "$dir/$p" ] || fail "$dir/$p is not an installed program"
        [ -L "$prefix/bin/$p" ] || fail "$prefix/bin/$p is not a symbolic link"
        [ "$(readlink "$prefix/bin/$p")" = "../lib/metronome/$p" ] ||
            fail "$prefix/bin/$p points to $(readlink "$prefix/bin/$p")"
    done
    local count=0
    while IFS= read -r f; do
        cmp -s "$build/bin/$f" "$dir/$f" || fail "$f is missing or differs in $dir"
        count=$((count + 1))
    done < <(program_files)
    [ -f "$dir/skins/dialogs/dialogs.skin" ] || fail "no skins/dialogs/dialogs.skin"
    ls "$dir"/*.lng >/dev/null 2>&1 || fail "no language files installed"
    echo "program folder: $count data files"

    local desktop=$prefix/share/applications/metronome.desktop
    [ -f "$desktop" ] || fail "no desktop entry"
    # It answers 0 on errors it calls "will be fatal in the future", so its words count.
    local verdict
    verdict=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $verdict"
    if grep -qE 'error|warning' <<<"$verdict"; then fail "desktop-file-validate: $verdict"; fi
    for key in Name GenericName Comment Categories Icon Exec; do
        grep -q "^$key=" "$desktop" || fail "desktop entry without $key"
    done
    grep -q '^Exec=metronome$' "$desktop" || fail "desktop entry does not start metronome"

    check_desktop_texts "$desktop"

    for s in "${icon_sizes[@]}"; do
        local icon=$prefix/share/icons/hicolor/${s}x${s}/apps/metronome.png
        [ -f "$icon" ] || fail "no icon $icon"
        [ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is no PNG"
        [ "$(png_size "$icon")" = "${s}x${s}" ] || fail "$icon is $(png_size "$icon")"
        # Colour type 6: the icon has an alpha channel, clear in the corners, solid inside.
        [ "$(od -An -tx1 -j25 -N1 "$icon" | tr -d ' ')" = 06 ] || fail "$icon has no alpha channel"
        local corner middle
        corner=$(convert "$icon" -format '%[fx:p{0,0}.a]' info:)
        middle=$(convert "$icon" -format "%[fx:p{$((s / 2)),$((s * 3 / 4))}.a]" info:)
        [ "$corner" = 0 ] || fail "$icon is not clear in its corner (alpha $corner)"
        [ "$middle" = 1 ] || fail "$icon is not solid inside (alpha $middle)"
    done
    local svg=$prefix/share/icons/hicolor/scalable/apps/metronome.svg
    [ -f "$svg" ] || fail "no scalable icon"
    grep -q '^<svg xmlns="http://www.w3.org/2000/svg"' "$svg" && grep -q '^</svg>$' "$svg" &&
        [ "$(grep -cE '^  <(rect|polygon|line) ' "$svg")" -ge 4 ] || fail "$svg is no SVG drawing"

    local metainfo=$prefix/share/metainfo/$appstream_id.metainfo.xml
    [ -f "$metainfo" ] || fail "no AppStream metadata $metainfo"
    local as_verdict
    as_verdict=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) ||
        fail "appstreamcli validate: $as_verdict"
    grep -qF "<launchable type=\"desktop-id\">metronome.desktop</launchable>" "$metainfo" ||
        fail "the AppStream metadata does not name the desktop entry"
    # Every screenshot it names is one of ours.
    local shot
    while IFS= read -r shot; do
        [ -f "$SOURCE_DIR/docs/screenshots/$shot" ] || fail "AppStream names $shot, not in docs/screenshots"
    done < <(grep -o 'screenshots/[^<]*\.png' "$metainfo" | sed 's|screenshots/||')
    for f in copyright changelog.gz; do
        [ -s "$prefix/share/doc/metronome/$f" ] || fail "no share/doc/metronome/$f"
    done

    for p in "${programs[@]}"; do
        local page=$prefix/share/man/man1/$p.1.gz
        [ -f "$page" ] || fail "no man page $page"
        zcat "$page" | grep -q "^\.TH ${p^^} 1 " || fail "$page is not the page of $p"
        if zcat "$page" | grep -qE '@[A-Z_]+@|/usr/lib/metronome'; then
            fail "$page names another program folder than $dir"
        fi
        if command -v groff >/dev/null; then
            local warnings
            warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
            [ -z "$warnings" ] || fail "$page: $warnings"
        fi
    done
    local manual=$prefix/share/man/man1/metronome.1.gz
    zcat "$manual" | grep -qF "$dir/" || fail "metronome(1) does not name the program folder $dir"
    # Every key of the main form, the environment, the files and the exit statuses.
    local text
    text=$(zcat "$manual" | groff -man -Tutf8 2>/dev/null | col -b)
    for want in "KEYS AND MOUSE" "EXIT STATUS" ENVIRONMENT FILES Up Down Left Right "Page Up" \
        F1 F2 Space Enter Escape Ctrl+plus Ctrl+R Ctrl+K wheel XDG_STATE_HOME metronome.txt \
        HKEY_CURRENT_USER.reg METRONOME_AUDIO; do
        grep -qF -- "$want" <<<"$text" || fail "metronome(1) does not tell of $want"
    done

    # Through the link, the program has to find its folder in lib/metronome, or it has no skin.
    run_headless "$prefix/bin/metronome" "$tmp/installed"
    run_headless "$build/bin/metronome" "$tmp/built"
    cmp -s "$tmp/installed/screen.bmp" "$tmp/built/screen.bmp" ||
        fail "the installed program shows another screen than the built one"
    local colours
    colours=$(bmp_colours "$tmp/installed/screen.bmp")
    [ "$colours" -gt 8 ] || fail "the screenshot is blank ($colours colours)"
    local reg=$tmp/installed/registry/HKEY_CURRENT_USER.reg
    [ -f "$reg" ] || fail "the installed program wrote no settings"
    for value in TempoBPM Pattern; do
        grep -q "^\"$value\"=dword:" "$reg" || fail "no $value in the settings: $(cat "$reg")"
    done
    grep -q '^"Volume"="..*"' "$reg" || fail "no Volume in the settings: $(cat "$reg")"
    grep -qxF "\"Skin\"=\"$skin\"" "$reg" || fail "skin $skin not kept: $(cat "$reg")"
    grep -qxF "\"Language\"=\"$language\"" "$reg" || fail "language $language not kept: $(cat "$reg")"
    # The installed copy logs into the user's state folder; the built one beside itself.
    [ -s "$tmp/installed/state/Zorquin/metronome.txt" ] ||
        fail "the installed program wrote no log to \$XDG_STATE_HOME/Zorquin"
    [ ! -e "$dir/metronome.txt" ] || fail "the installed program wrote a log into $dir"
    [ ! -e "$tmp/built/state" ] || fail "the program run from the build folder logged elsewhere"
    echo "installed program ran: $colours colours on screen, settings written, log in the state folder"

    # A user who may not write the program folder gets the same program.
    local as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null ||
        ! "${as_nobody[@]}" test -x "$prefix/bin/metronome"; then
        echo "not root, or the prefix is closed to other users: no run as another user"
        return
    fi
    local user_out
    user_out=$(mktemp -d /tmp/metronome-install-user.XXXXXX)
    chmod 755 "$user_out"
    run_headless "$prefix/bin/metronome" "$user_out" "${as_nobody[@]}"
    cmp -s "$user_out/screen.bmp" "$tmp/built/screen.bmp" ||
        fail "the installed program shows another screen to a user without write access"
    [ -f "$user_out/registry/HKEY_CURRENT_USER.reg" ] || fail "no settings written for the user"
    rm -rf "$user_out"
    echo "ran as a user without write access to the program folder"
}

check_deb() {
    "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 ||
        fail "cpack failed: $(tail -20 "$tmp/cpack.log")"
    local debs=("$tmp"/pkg/metronome_*.deb)
    [ -f "${debs[0]}" ] && [ ${#debs[@]} -eq 1 ] || fail "expected one metronome_*.deb, got ${debs[*]}"
    local deb=${debs[0]}
    echo "package: $(basename "$deb")"

    [ "$(dpkg-deb -f "$deb" Package)" = metronome ] || fail "wrong package name"
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    local names
    names=$(sed 's/([^)]*)//g; s/ //g' <<<"$depends" | tr ',|' '\n\n')
    for need in libsdl2-2.0-0 libfreetype6 libfontconfig1 libharfbuzz0b fonts-wine fonts-dejavu-core \
        libstdc++6; do
        grep -qxF "$need" <<<"$names" || fail "Depends lacks $need: $depends"
    done

    dpkg-deb -c "$deb" >"$tmp/contents.txt"
    local paths
    paths=$(awk '{ print $6 }' "$tmp/contents.txt")
    local expected=(./usr/share/applications/metronome.desktop
        ./usr/lib/metronome/skins/dialogs/dialogs.skin ./usr/lib/metronome/portal.txt)
    for p in "${programs[@]}"; do
        expected+=("./usr/lib/metronome/$p" "./usr/share/man/man1/$p.1.gz")
        grep -qF " ./usr/bin/$p -> ../lib/metronome/$p" "$tmp/contents.txt" ||
            fail "no link /usr/bin/$p in the package"
    done
    for s in "${icon_sizes[@]}"; do
        expected+=("./usr/share/icons/hicolor/${s}x${s}/apps/metronome.png")
    done
    while IFS= read -r f; do expected+=("./usr/lib/metronome/$f"); done < <(program_files)
    for p in "${expected[@]}"; do
        grep -qxF "$p" <<<"$paths" || fail "the package lacks $p"
    done
    if grep -vE '^\./usr/' <<<"$paths" | grep -vqxF './'; then
        fail "files outside /usr: $(grep -vE '^\./usr/' <<<"$paths" | grep -vxF './')"
    fi
    echo "package layout: ${#expected[@]} paths checked; Depends: $depends"

    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/metronome.1.gz | zcat |
        grep -qF /usr/lib/metronome/ || fail "the packaged manual page does not name /usr/lib/metronome"
    for field in Version Architecture Maintainer Section Description; do
        [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
    done
    # Resolvable here: apt-get only works out what an install would do.
    local simulated
    simulated=$(apt-get --simulate -o Debug::NoLocking=1 install "$deb" 2>&1) ||
        fail "Depends cannot be met: $(tail -5 <<<"$simulated")"
    grep -q '^Inst metronome ' <<<"$simulated" || fail "apt-get would not install it: $simulated"

    local verdict
    verdict=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep -v 'running with root privileges') || true
    if grep -q '^E: ' <<<"$verdict"; then fail "lintian: $(grep '^E: ' <<<"$verdict")"; fi
    echo "lintian: $(grep -c '^W: ' <<<"$verdict") warnings, no error"

    # A root of its own: its own package database, nothing of the machine's.
    local root=$tmp/root
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : >"$root/var/lib/dpkg/status"
    local dpkg_root=(dpkg "--root=$root" --force-not-root --force-script-chrootless --log=/dev/null)
    "${dpkg_root[@]}" --force-depends -i "$deb" >"$tmp/dpkg.log" 2>&1 ||
        fail "dpkg could not install it into $root: $(tail -20 "$tmp/dpkg.log")"
    local runtime
    runtime=$(mktemp -d /tmp/metronome-install.XXXXXX)
    local status=0
    (cd "$tmp" && env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_RUNTIME_DIR="$runtime" \
        METRONOME_BACKEND=headless METRONOME_AUDIO="wav:$tmp/click.wav" \
        "$root/usr/bin/metronome-click" --seconds 1) >"$tmp/click.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "installed metronome-click exited with $status: $(cat "$tmp/click.log")"
    # One second of 44100 Hz mono 16-bit sound, beyond the 44-byte header.
    local bytes
    bytes=$(stat -c %s "$tmp/click.wav" 2>/dev/null || echo 0)
    [ "$bytes" -ge 88200 ] || fail "installed metronome-click played $bytes bytes"
    rm -rf "$runtime"
    run_headless "$root/usr/bin/metronome" "$tmp/from_package"
    [ -s "$tmp/from_package/state/Zorquin/metronome.txt" ] ||
        fail "the packaged program wrote no log to its user's state folder"

    "${dpkg_root[@]}" --purge metronome >"$tmp/dpkg-remove.log" 2>&1 ||
        fail "dpkg could not remove it: $(tail -20 "$tmp/dpkg-remove.log")"
    local left
    left=$(cd "$root" && find . -path ./var -prune -o -print | grep -vxF . || true)
    [ -z "$left" ] || fail "left after removal: $left"
    echo "installed into a root of its own, metronome-click played $bytes bytes, removed without a trace"
}

case $mode in
    tree) check_tree ;;
    deb) check_deb ;;
    *) fail "unknown mode $mode" ;;
esac
