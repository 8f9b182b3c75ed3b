#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite. BUILD_DIR overrides
# the build directory, JOBS the parallel jobs of the build and the tests (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
export LANG=C.UTF-8
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
BUILD="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"
bash tools/configure.sh "$BUILD"
cmake --build "$BUILD" -j"$jobs"
ctest --test-dir "$BUILD" --output-on-failure -j"$jobs"
