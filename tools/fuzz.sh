#!/usr/bin/env bash
# Builds the fuzz tree as the README gives it (clang, libFuzzer, ASan + UBSan; build dir
# build-fuzz) and runs every fuzz target (tests/fuzz/*_fuzz.cpp) for SECONDS seconds each
# (default 60), each on its own corpus, which it keeps in build-fuzz/corpus/<target>, after the
# tree's widget tests have run once. A finding leaves its input in build-fuzz/findings/<target>/;
# the others still run, and the script fails at the end naming the failed widget tests and the
# targets with findings.
#   tools/fuzz.sh [SECONDS]
# BUILD_DIR overrides the build directory, JOBS the parallel build jobs (default every core).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 [SECONDS]  (seconds per fuzz target, a whole number above 0)" >&2
  exit 2
fi
build="${BUILD_DIR:-build-fuzz}"
jobs="${JOBS:-$(nproc)}"

# clang itself, and libFuzzer's runtime, which clang only recommends.
bash tools/deps.sh clang libclang-rt-14-dev

export LANG=C.UTF-8
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The README's command, then the whole tree: it must keep building with clang, not only the targets.
CXX=clang++ cmake -S . -B "$build" -DTESK_BUILD_FUZZ=ON -DTESK_SANITIZE=ON
cmake --build "$build" -j"$jobs"

failed=()
# The widget tests once in this tree: clang keeps one copy of an inline function of the same name
# where gcc inlines it, so two types sharing a name break here first, as the program would.
echo "== widget tests"
if ! ctest --test-dir "$build" -L ui --output-on-failure -j"$jobs"; then
  failed+=("widget tests")
fi

targets=()
for src in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  echo "== $t: ${seconds} s"
  if ! "$build/tests/$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" "$corpus"; then
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
echo "the widget tests passed and all ${#targets[@]} fuzz targets ran ${seconds} s without a finding"
