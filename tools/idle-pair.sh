#!/usr/bin/env bash
# Compares the idle cost of two builds (or of one build under two environments) fairly: both run
# ProgramIdle_bench under their own X server at the same moment, on two disjoint sets of cores,
# then again with the sets swapped. The whole-process figure of one binary moves by a tenth of
# itself from run to run on a virtual machine, so only runs made side by side compare.
#   tools/idle-pair.sh BIN_A BIN_B            e.g. build-bench/bench/ProgramIdle_bench ../other/build-bench/bench/ProgramIdle_bench
# ENV_A / ENV_B add environment to one side (ENV_B="QT_XCB_NO_MITSHM=1"), FILTER picks the page
# (StartPage, MapPage), IDLE_SECONDS the idle time of each run (default 30), ROUNDS the swapped pairs (1).
set -euo pipefail
[ $# -eq 2 ] || { sed -n 2,8p "$0"; exit 2; }
filter="${FILTER:-StartPage}"; seconds="${IDLE_SECONDS:-30}"; rounds="${ROUNDS:-1}"
n=$(nproc)
[ "$n" -ge 4 ] || { echo "needs 4 cores or more (two are left to the system)"; exit 2; }
half=$(( (n - 2) / 2 ))
set1="2-$((1 + half))"; set2="$((2 + half))-$((1 + 2 * half))"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Both sides run from fresh copies made together, with the Resource folder beside the binary and
# the tree's locale folder above it. On a virtual machine the same bytes ran up to a quarter
# slower from the file the linker wrote than from a fresh copy of it, which decided a pair.
stage() { # binary side
  local from; from=$(dirname "$(realpath "$1")")
  mkdir -p "$out/$2/bench"
  cp "$1" "$out/$2/bench/"
  [ ! -d "$from/Resource" ] || cp -r "$from/Resource" "$out/$2/bench/"
  [ ! -d "$from/../locale" ] || cp -r "$from/../locale" "$out/$2/"
  echo "$out/$2/bench/$(basename "$1")"
}
a=$(stage "$1" side-a); b=$(stage "$2" side-b)

run() { # side binary env cores round
  env ${3:-} TESK_IDLE_SECONDS="$seconds" taskset -c "$4" xvfb-run -a "$2" --benchmark_filter="$filter" \
    > "$out/$1.$5" 2>&1 || true
}
figures() {
  grep -oE "(process|ui|polling)_pct=[0-9.]+" "$1" | sed 's/_pct=/ /' | awk '{printf "%s %.3f  ", $1, $2}'
}
for ((r = 1; r <= rounds * 2; r++)); do
  if ((r % 2)); then ca=$set1; cb=$set2; else ca=$set2; cb=$set1; fi
  run A "$a" "${ENV_A:-}" "$ca" "$r" & run B "$b" "${ENV_B:-}" "$cb" "$r" & wait
  echo "round $r  A [$ca] $(figures "$out/A.$r")"
  echo "round $r  B [$cb] $(figures "$out/B.$r")"
done
for side in A B; do
  cat "$out/$side".* | grep -oE "process_pct=[0-9.]+" | cut -d= -f2 |
    awk -v s="$side" '{t += $1; n++} END {if (n) printf "%s mean process %.3f %% over %d runs\n", s, t / n, n}'
done
