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

bench_side_by_side measure "$runs"
g=$MEDIAN_GAME b=$MEDIAN_BARE t=$MEDIAN_TEXT
awk -v g="$g" -v b="$b" -v t="$t" -v n="$runs" 'BEGIN {
  printf "start-up, median of %d runs: game %.1f ms, bare Qt window %.1f ms, ratio %.2f (goal <= 1.15)\n", n, g/1000, b/1000, g/b
  printf "  against a bare window with one line of Japanese text (%.1f ms): ratio %.2f\n", t/1000, g/t }'
