#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
export LANG=C.UTF-8
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
BUILD="${BUILD_DIR:-build}"
# Only what the tests run is built: the benchmarks build in their own tree (tools/bench.sh).
# Line tables (-g1) are all a failing test's stack needs, and they halve the size of the links.
# The tests' own sources build at -O0 (the code under test keeps -O2): a quarter less compile time.
# A unity build compiles a dozen sources at a time, parsing the headers they share once.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESK_BUILD_BENCH=OFF -DTESK_BUILD_UI=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DTESK_TEST_OPTIMIZE=-O0 -DCMAKE_UNITY_BUILD=ON
cmake --build "$BUILD" -j"$(nproc)"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)"
