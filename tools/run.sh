#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. When no serial device is attached,
# it first starts the device simulator on a pseudo-terminal and hands its path to the program
# (--port PATH), so the program has a controller to talk to. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
export LANG="${LANG:-C.UTF-8}"
BUILD="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESK_BUILD_UI=ON >/dev/null
cmake --build "$BUILD" --target TeskKova tesk-sim -j"$(nproc)"

args=("$@")
shopt -s nullglob
devices=(/dev/ttyUSB* /dev/ttyACM* /dev/rfcomm*)
if [ ${#devices[@]} -eq 0 ]; then
  link="${XDG_RUNTIME_DIR:-/tmp}/teskkova-sim-$$"
  "$BUILD/tesk-sim" --link "$link" </dev/null >/dev/null &
  sim=$!
  trap 'kill "$sim" 2>/dev/null || true; rm -f "$link"' EXIT
  for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
  if [ ! -e "$link" ]; then echo "the simulator did not start" >&2; exit 1; fi
  echo "No serial device attached: the simulator answers on $link"
  args=(--port "$link" "${args[@]}")
fi
"$BUILD/TeskKova" "${args[@]}"
