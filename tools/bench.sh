#!/usr/bin/env bash
# Builds the benchmarks in a Release tree (build dir build-bench) and runs them: all of them, or
# the ones named, e.g.:  tools/bench.sh ReadingsPoll_bench
# BUILD_DIR overrides the build directory. Run on an otherwise idle machine: the figures are
# timings of the real serial exchange against the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD_DIR:-build-bench}"
bash tools/deps.sh
export LANG=C.UTF-8

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESK_BUILD_BENCH=ON
if [ $# -eq 0 ]; then
  cmake --build "$build" -j"$(nproc)"
  set -- $(cd "$build/bench" && ls *_bench)
else
  cmake --build "$build" -j"$(nproc)" --target "$@"
fi
for bench in "$@"; do
  echo "== $bench"
  "$build/bench/$bench"
done
