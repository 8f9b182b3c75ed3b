#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite. BUILD_DIR overrides
# the build directory, JOBS the parallel jobs of the build (default: every core; the tests run four more).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
export LANG=C.UTF-8
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
BUILD="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"
bash tools/configure.sh "$BUILD"
cmake --build "$BUILD" -j"$jobs"
# Most tests wait on a line or a window far more than they compute: a few more than the cores keep
# the processors busy.
ctest --test-dir "$BUILD" --output-on-failure -j"$(( jobs + 4 ))"
