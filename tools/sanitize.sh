#!/usr/bin/env bash
# Builds everything with AddressSanitizer + UBSan (build dir build-asan) and runs the whole test
# suite; "tsan" as the first argument uses ThreadSanitizer instead (build dir build-tsan).
# Further arguments go to ctest, e.g.:  tools/sanitize.sh tsan -L integration --repeat until-fail:3
# BUILD_DIR overrides the build directory; UNITY=OFF compiles each source on its own (CI's ASan
# build does, so that every source keeps including what it uses).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=asan
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  mode="$1"
  shift
fi
# Each build holds only what its run executes. ThreadSanitizer cannot see into the uninstrumented
# Qt, so its build leaves the user interface (and the widget tests) out. The line's time-outs and
# the tests' waits are stretched by the sanitizer's slowdown.
case "$mode" in
  asan) build="${BUILD_DIR:-build-asan}"; level=-O0; switches=(-DTESK_SANITIZE=ON -DTESK_TSAN=OFF -DTESK_BUILD_UI=ON -DTESK_TIMEOUT_FACTOR=2) ;;
  tsan) build="${BUILD_DIR:-build-tsan}"; level=-O1; switches=(-DTESK_SANITIZE=OFF -DTESK_TSAN=ON -DTESK_BUILD_UI=OFF -DTESK_TIMEOUT_FACTOR=5) ;;
  *) echo "usage: $0 [asan|tsan] [ctest arguments...]" >&2; exit 2 ;;
esac

bash tools/deps.sh
export LANG=C.UTF-8
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
# UBSan only prints unless told to stop; a finding must fail its test. TSan reports every race it
# sees and then fails the test with exit code 66.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=0:second_deadlock_stack=1}"

# Line tables are all a sanitizer's stacks need; full debug information in every statically linked
# test program made one sanitizer build take 25 GB. The tests' own sources build at -O0 (still
# instrumented), which compiles them in under half the time. GCC's optimiser spends most of an
# ASan+UBSan compile on the checks' code: at -O0 a source compiles in 0.4 of the time, with every
# check kept; the unit suite runs about a quarter longer. ThreadSanitizer keeps its usual -O1.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESK_BUILD_BENCH=OFF "${switches[@]}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$level -g1 -DNDEBUG" -DTESK_TEST_OPTIMIZE=-O0 -DCMAKE_UNITY_BUILD="${UNITY:-ON}"
cmake --build "$build" -j"$(nproc)"
if [ $# -gt 0 ]; then
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
else
  # The pseudo-terminal tests run two at a time: a sanitizer's slowdown on a fully loaded machine
  # makes the simulated devices answer after the protocol's time-outs, and the protocol repeats.
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -LE integration
  ctest --test-dir "$build" --output-on-failure -j2 -L integration
fi
