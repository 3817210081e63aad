#!/usr/bin/env bash
# Peak resident memory once the start window is shown, against a bare Qt window.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
runs=${1:-5}
bench_build
bench_display

peak_kb() {
  local title=$1
  shift
  bench_start "$@"
  bench_wait_window "$title"
  sleep 1  # let the first paints and timer ticks settle
  local kb
  kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$RUN_PID/status")
  bench_stop
  echo "$kb"
}

bench_side_by_side peak_kb "$runs"
g=$MEDIAN_GAME b=$MEDIAN_BARE t=$MEDIAN_TEXT
awk -v g="$g" -v b="$b" -v t="$t" -v n="$runs" 'BEGIN {
  printf "peak RSS, median of %d runs: game %.1f MiB, bare Qt window %.1f MiB, ratio %.2f (goal <= 1.15)\n", n, g/1024, b/1024, g/b
  printf "  against a bare window with one line of Japanese text (%.1f MiB): ratio %.2f\n", t/1024, g/t }'
