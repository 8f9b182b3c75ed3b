#!/usr/bin/env bash
# Builds the benchmarks in a Release tree (build dir build-bench) and runs them: all of them, or
# the ones named, e.g.:  tools/bench.sh ReadingsPoll_bench
# BUILD_DIR overrides the build directory, JOBS the build's parallel jobs (default: every core).
# Every benchmark runs even when one fails; the failed ones are listed at the end and the script
# then fails. Run on an otherwise idle machine: the figures are timings of the real serial
# exchange against the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD_DIR:-build-bench}"
jobs="${JOBS:-$(nproc)}"
bash tools/deps.sh
export LANG=C.UTF-8

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESK_BUILD_BENCH=ON
if [ $# -eq 0 ]; then
  cmake --build "$build" -j"$jobs"
  set -- $(cd "$build/bench" && ls *_bench)
else
  cmake --build "$build" -j"$jobs" --target "$@"
fi
failed=()
for bench in "$@"; do
  echo "== $bench"
  "$build/bench/$bench" || failed+=("$bench")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed: ${failed[*]}"
  exit 1
fi
