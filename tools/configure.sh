#!/usr/bin/env bash
# Configures the build tree given (default build/) with the one set of flags that run.sh and
# test.sh share, so that starting the program and running the tests build each source once.
# Only what the tests run is built: the benchmarks build in their own tree (tools/bench.sh).
# Line tables (-g1) are all a failing test's stack needs, and they halve the size of the links.
# The tests' own sources build at -O0 (the code under test keeps -O2): a quarter less compile time.
# A unity build compiles a dozen sources at a time, parsing the headers they share once.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B "${1:-build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESK_BUILD_BENCH=OFF -DTESK_BUILD_UI=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DTESK_TEST_OPTIMIZE=-O0 -DCMAKE_UNITY_BUILD=ON
