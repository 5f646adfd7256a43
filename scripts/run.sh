#!/usr/bin/env bash
# Builds the metronome and starts it. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
# The same optimisation as the test script's plain build, so the two share one build folder.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 >/dev/null
cmake --build build -j"$(nproc)" --target metronome
exec build/bin/metronome "$@"
