#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each for SECONDS seconds
# (default 30) from its seed corpus. New inputs the fuzzer finds go into build-fuzz/corpus, so
# the seeds in the repository stay small; crashes are kept as build-fuzz/crashes/<target>/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true
all=(skin_reader_fuzz zip_file_fuzz bmp_fuzz wav_reader_fuzz language_fuzz registry_fuzz
     font_description_fuzz script_fuzz)
targets=("${all[@]}")
[ $# -gt 0 ] && targets=("$@")

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMETRONOME_WERROR=ON -DMETRONOME_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in "${targets[@]}"; do
  seeds="tests/fuzz/corpus/$t"
  [ "$t" = bmp_fuzz ] && seeds=tests/platform/data/bmp
  work="build-fuzz/corpus/$t"
  crashes="build-fuzz/crashes/$t"
  mkdir -p "$work" "$crashes"
  echo "=== $t: ${seconds}s ==="
  if ! build-fuzz/fuzz/"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "$seeds" \
       2> "build-fuzz/$t.log"; then
    echo "$t FAILED: see build-fuzz/$t.log and $crashes/"
    tail -n 40 "build-fuzz/$t.log"
    status=1
  fi
done
exit $status
