#!/usr/bin/env bash
# Installs the Debian packages the build needs when any of them is missing.
# Usage: scripts/deps.sh run|test
set -euo pipefail
run_pkgs=(build-essential cmake pkg-config ccache libsdl2-dev libfreetype-dev libfontconfig-dev
          libharfbuzz-dev fonts-dejavu-core fonts-wine libgtest-dev libgmock-dev libbenchmark-dev)
test_pkgs=(xvfb xauth xdotool imagemagick sox zip unzip clang libclang-rt-14-dev desktop-file-utils
           lintian appstream clang-format)
pkgs=("${run_pkgs[@]}")
[ "${1:-run}" = test ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
