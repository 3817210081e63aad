#!/usr/bin/env bash
# Start-up time: from exec to the start window mapped on an Xvfb screen, against
# a bare Qt window built in the same tree. Runs alternate between the two.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
runs=${1:-21}
bench_build
bench_display

measure() {
  local title=$1
  shift
  local t0 t1
  t0=$(date +%s%N)
  bench_start "$@"
  bench_wait_window "$title"
  t1=$(date +%s%N)
  bench_stop
  echo $(((t1 - t0) / 1000))
}

game=() bare=() text=()
for _ in $(seq "$runs"); do
  game+=("$(measure '^Zelmora$' "$GAME")")
  bare+=("$(measure '^BareWindow$' "$BARE")")
  text+=("$(measure '^BareWindow$' "$BARE" text)")
done
g=$(printf '%s\n' "${game[@]}" | median)
b=$(printf '%s\n' "${bare[@]}" | median)
t=$(printf '%s\n' "${text[@]}" | median)
awk -v g="$g" -v b="$b" -v t="$t" -v n="$runs" 'BEGIN {
  printf "start-up, median of %d runs: game %.1f ms, bare Qt window %.1f ms, ratio %.2f (goal <= 1.15)\n", n, g/1000, b/1000, g/b
  printf "  against a bare window with one line of Japanese text (%.1f ms): ratio %.2f\n", t/1000, g/t }'
