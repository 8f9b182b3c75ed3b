#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. When no serial device is attached,
# it first starts the device simulator on a pseudo-terminal and hands its path to the program
# (--port PATH), so the program has a controller to talk to. Arguments go to the program.
# BUILD_DIR overrides the build directory (the one test.sh builds, with the same flags), JOBS the
# build's parallel jobs (default: every core), TESK_SIM_ARGS the simulator's options (default: the
# line paced at its speed and procedures as long as in a car; see build/tesk-sim --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
export LANG="${LANG:-C.UTF-8}"
BUILD="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"
# A tree already configured is not configured again: the build step does it by itself when a
# CMake file changed, and the flags are configure.sh's (again when that script changed).
if [ ! -f "$BUILD/CMakeCache.txt" ] || [ ! -f "$BUILD/build.ninja" ] || [ tools/configure.sh -nt "$BUILD/CMakeCache.txt" ]; then
  bash tools/configure.sh "$BUILD" >/dev/null
fi
cmake --build "$BUILD" --target TeskKova tesk-sim -j"$jobs"

args=("$@")
shopt -s nullglob
devices=(/dev/ttyUSB* /dev/ttyACM* /dev/rfcomm*)
if [ ${#devices[@]} -eq 0 ]; then
  # One path for every run: the program remembers a port by its path, so the simulator keeps
  # its port number from one start to the next.
  link="${XDG_RUNTIME_DIR:-/tmp}/teskkova-sim"
  rm -f "$link"
  read -r -a simArgs <<<"${TESK_SIM_ARGS---pace --real-durations}"
  "$BUILD/tesk-sim" --link "$link" "${simArgs[@]}" </dev/null >/dev/null &
  sim=$!
  trap 'kill "$sim" 2>/dev/null || true; rm -f "$link"' EXIT
  for _ in $(seq 250); do [ -e "$link" ] && break; sleep 0.02; done
  if [ ! -e "$link" ]; then echo "the simulator did not start" >&2; exit 1; fi
  echo "No serial device attached: the simulator answers on $link"
  args=(--port "$link" "${args[@]}")
fi
"$BUILD/TeskKova" "${args[@]}"
