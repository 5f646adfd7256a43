#!/usr/bin/env bash
# Builds everything and runs every test: a plain build with warnings as errors, the whole
# suite again under AddressSanitizer + UndefinedBehaviorSanitizer, and the threaded parts
# under ThreadSanitizer; then a short run of every fuzz target (METRONOME_FUZZ_SECONDS each,
# default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs="$(nproc)"

suite() {  # suite DIR SANITIZERS TARGET [CTEST ARGS...]
  local dir=$1 san=$2 target=$3; shift 3
  echo "=== $dir (${san:-no sanitizer}) ==="
  # The sanitizer builds skip the benchmarks and keep optimisation and debug info light: the
  # whole run has to fit a small CI machine.
  local flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DMETRONOME_BENCH=ON)
  [ -n "$san" ] && flags=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" -DMETRONOME_BENCH=OFF)
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMETRONOME_WERROR=ON \
        "-DMETRONOME_SANITIZE=$san" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs" ${target:+--target "$target"}
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600 "$@")
}

# Formatting first: a tree that clang-format would change does not build further.
echo "=== format ==="
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
else
  find app audio bench menu platform resources runtime skin tests tools ui packaging \
       \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

suite build "" ""
# Test names in one style, read from what CTest runs: suites, tests and parameterised cases in
# CamelCase (no underscore), every case named rather than numbered; and no test that calls its
# fixture's SetUp itself.
echo "=== test names ==="
bad_names=$( (cd build && ctest -N) | sed -n 's/^ *Test *#[0-9]*: //p' | grep '\.' |
             grep -E '_|/[0-9]+$' || true)
bad_setup=$(grep -rnE '^[[:space:]]*SetUp\(\);' tests || true)
if [ -n "$bad_names$bad_setup" ]; then
  printf '%s\n' "$bad_names" "$bad_setup" | sed '/^$/d'
  echo "see docs/architecture.md, Tests"
  exit 1
fi
suite build-asan "address;undefined" "" -LE nosan
suite build-tsan "thread" tsan_tests -L tsan
echo "=== fuzz (${METRONOME_FUZZ_SECONDS:-30} s a target) ==="
scripts/fuzz.sh "${METRONOME_FUZZ_SECONDS:-30}"
